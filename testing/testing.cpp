#include "testing.h"

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace qel::testing {

zu::Library &library() {
  static zu::Library lib(QEL_LIBRARY_PATH_FOR_TESTS);
  if (!lib.ok()) {
    std::fprintf(stderr, "cannot load %s: %s\n", QEL_LIBRARY_PATH_FOR_TESTS, lib.error().c_str());
    std::abort();
  }
  return lib;
}

#if defined(_WIN32)

// The names of the DLL's export table, read from its image in this process.
std::set<std::string> exported_symbols(const std::string &path) {
  std::set<std::string> out;
  const HMODULE module = LoadLibraryA(path.c_str());
  if (module == nullptr) return out;
  const auto *base = reinterpret_cast<const unsigned char *>(module);
  const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
  const auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY &dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  if (dos->e_magic == IMAGE_DOS_SIGNATURE && nt->Signature == IMAGE_NT_SIGNATURE && dir.Size != 0) {
    const auto *exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY *>(base + dir.VirtualAddress);
    const auto *names = reinterpret_cast<const DWORD *>(base + exports->AddressOfNames);
    for (DWORD i = 0; i < exports->NumberOfNames; ++i) out.insert(reinterpret_cast<const char *>(base + names[i]));
  }
  FreeLibrary(module);
  return out;
}

#else

std::set<std::string> exported_symbols(const std::string &path) {
  std::set<std::string> out;
  std::string cmd = "nm -D --defined-only '" + path + "'";
  FILE *p = popen(cmd.c_str(), "r");
  if (p == nullptr) return out;
  char line[1024];
  while (std::fgets(line, sizeof line, p) != nullptr) {
    std::istringstream in(line);
    std::string addr, type, name;
    if (in >> addr >> type >> name) out.insert(name);
  }
  pclose(p);
  return out;
}

#endif

std::set<std::string> def_file_exports(const std::string &path) {
  std::set<std::string> out;
  std::istringstream in(read_file(path));
  std::string line;
  bool in_exports = false;
  while (std::getline(in, line)) {
    line = line.substr(0, line.find(';'));  // a comment runs to the line's end
    std::istringstream words(line);
    std::string name;
    if (!(words >> name)) continue;
    // A line that starts in the first column is a statement (LIBRARY,
    // EXPORTS, ...); the names of EXPORTS follow it, indented.
    if (!std::isspace(static_cast<unsigned char>(line[0]))) {
      in_exports = name == "EXPORTS";
      continue;
    }
    if (in_exports) out.insert(name);
  }
  return out;
}

namespace {

// The text with comments, preprocessor lines and the contents of string and
// character literals blanked out; every other character keeps its place.
std::string code_only(const std::string &text) {
  std::string out = text;
  std::size_t i = 0;
  const std::size_t n = text.size();
  bool line_start = true;
  while (i < n) {
    const char c = text[i];
    if (line_start && (c == ' ' || c == '\t')) {
      ++i;
      continue;
    }
    if (line_start && c == '#') {  // a directive, with its continuation lines
      while (i < n && !(text[i] == '\n' && text[i - 1] != '\\')) {
        out[i] = ' ';
        ++i;
      }
      continue;
    }
    line_start = false;
    if (c == '\n') {
      line_start = true;
      ++i;
    } else if (c == '"' || c == '\'') {
      for (++i; i < n && text[i] != c && text[i] != '\n'; ++i) {
        out[i] = ' ';
        if (text[i] == '\\' && i + 1 < n) out[++i] = ' ';
      }
      ++i;
    } else if (c == '/' && i + 1 < n && text[i + 1] == '/') {
      for (; i < n && text[i] != '\n'; ++i) out[i] = ' ';
    } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
      out[i] = out[i + 1] = ' ';
      for (i += 2; i < n && !(text[i] == '*' && i + 1 < n && text[i + 1] == '/'); ++i)
        if (text[i] != '\n') out[i] = ' ';
      if (i < n) out[i] = out[i + 1] = ' ';
      i += 2;
    } else {
      ++i;
    }
  }
  return out;
}

bool is_ident(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The index after the parenthesis that closes the one at `open`, or npos.
std::size_t after_parens(const std::string &code, std::size_t open) {
  int depth = 0;
  for (std::size_t i = open; i < code.size(); ++i) {
    if (code[i] == '(') ++depth;
    if (code[i] == ')' && --depth == 0) return i + 1;
  }
  return std::string::npos;
}

std::size_t skip_blanks(const std::string &code, std::size_t i) {
  while (i < code.size() && std::isspace(static_cast<unsigned char>(code[i]))) ++i;
  return i;
}

// Reads the function that follows an export marker ending at `from`.  Returns
// true with its name when it is a definition, true with an empty name when
// it is only a declaration, false when the text cannot be read.
bool read_marked_function(const std::string &code, std::size_t from, std::string &name) {
  std::size_t i = from;
  for (;;) {
    const std::size_t open = code.find_first_of("(;{}", i);
    if (open == std::string::npos || code[open] != '(') return false;
    std::size_t end = open;
    while (end > from && std::isspace(static_cast<unsigned char>(code[end - 1]))) --end;
    std::size_t begin = end;
    while (begin > from && is_ident(code[begin - 1])) --begin;
    const std::string word = code.substr(begin, end - begin);
    i = after_parens(code, open);
    if (i == std::string::npos) return false;
    if (word == "__attribute__" || word == "alignas" || word == "decltype") continue;
    if (word.empty()) return false;
    // After the parameter list: qualifiers, then a body or the end of a
    // declaration.
    for (;;) {
      i = skip_blanks(code, i);
      if (code.compare(i, 8, "noexcept") == 0) {
        i += 8;
      } else if (code.compare(i, 13, "__attribute__") == 0) {
        i = skip_blanks(code, i + 13);
        if (i >= code.size() || code[i] != '(') return false;
        i = after_parens(code, i);
        if (i == std::string::npos) return false;
      } else {
        break;
      }
    }
    if (i < code.size() && code[i] == '{') {
      name = word;
      return true;
    }
    if (i < code.size() && code[i] == ';') {
      name.clear();
      return true;
    }
    return false;
  }
}

// Where each export marker (QEL_EXPORT, or the default-visibility attribute
// however it is spaced) starts and ends in `code`, the code_only() form of
// `text`.
std::vector<std::pair<std::size_t, std::size_t>> export_markers(const std::string &code,
                                                                 const std::string &text) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  for (const std::string word : {"QEL_EXPORT", "__attribute__"}) {
    for (std::size_t at = code.find(word); at != std::string::npos; at = code.find(word, at + 1)) {
      std::size_t end = at + word.size();
      if ((at > 0 && is_ident(code[at - 1])) || (end < code.size() && is_ident(code[end]))) continue;
      if (word == "__attribute__") {
        const std::size_t open = skip_blanks(code, end);
        if (open >= code.size() || code[open] != '(') continue;
        end = after_parens(code, open);
        if (end == std::string::npos) continue;
        std::string compact;
        for (std::size_t i = open; i < end; ++i)
          if (!std::isspace(static_cast<unsigned char>(text[i]))) compact += text[i];
        if (compact != "((visibility(\"default\")))") continue;
      }
      out.emplace_back(at, end);
    }
  }
  return out;
}

}  // namespace

SourceExports exports_defined_in_sources(const std::string &root) {
  namespace fs = std::filesystem;
  // Directories whose code is not part of libqel.dl.
  static const std::set<std::string> outside = {"platform/zu", "testing", "examples", "bench", "tools"};
  SourceExports out;
  const fs::path base(root);
  for (auto it = fs::recursive_directory_iterator(base); it != fs::recursive_directory_iterator(); ++it) {
    const auto &p = it->path();
    if (it->is_directory()) {
      const auto leaf = p.filename().string();
      const auto relative = p.lexically_relative(base).generic_string();
      if (leaf.starts_with("build") || leaf.starts_with(".") || leaf == "tests" || outside.count(relative))
        it.disable_recursion_pending();
      continue;
    }
    const auto ext = p.extension().string();
    if (ext != ".cpp" && ext != ".cc" && ext != ".c" && ext != ".h" && ext != ".hpp") continue;
    const std::string text = read_file(p.string());
    const std::string code = code_only(text);
    for (const auto &[at, from] : export_markers(code, text)) {
      std::string name;
      if (!read_marked_function(code, from, name)) {
        const std::size_t line_end = code.find('\n', from);
        out.unreadable.push_back(p.lexically_relative(base).generic_string() + ": " +
                                 text.substr(at, line_end == std::string::npos ? line_end : line_end - at));
      } else if (!name.empty()) {
        out.names.insert(name);
      }
    }
  }
  return out;
}

#if defined(_WIN32)

namespace {

// A name that no other test process, and no other call in this one, uses.
std::string unique_name(const char *prefix) {
  static std::atomic<unsigned> count{0};
  static const unsigned salt = std::random_device{}();
  return std::string(prefix) + std::to_string(_getpid()) + "_" + std::to_string(salt) + "_" +
         std::to_string(count.fetch_add(1));
}

}  // namespace

TempDir::TempDir() {
  namespace fs = std::filesystem;
  const fs::path base = fs::temp_directory_path();
  for (int attempt = 0;; ++attempt) {
    const fs::path dir = base / unique_name("qel_test_");
    std::error_code error;
    if (fs::create_directory(dir, error)) {
      path_ = dir.string();
      return;
    }
    if (attempt == 100) {
      std::fprintf(stderr, "cannot create a directory in %s: %s\n", base.string().c_str(), error.message().c_str());
      std::abort();
    }
  }
}

#else

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "qel_test_XXXXXX").string();
  if (mkdtemp(tmpl.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  path_ = tmpl;
}

#endif

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::file(const std::string &name) const { return (std::filesystem::path(path_) / name).string(); }

std::string read_file(const std::string &path) {
  // Text mode: the same as binary on Linux; on Windows "\r\n" reads as "\n".
  std::ifstream f(path);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

namespace {

// A new file of our own for a capture, open for writing; its path goes to
// `path`.  On Windows it is opened in text mode, as the process's standard
// streams are: each "\n" written reaches it as "\r\n", and read_file()
// reads it back.
int open_capture_file(std::string *path) {
#if defined(_WIN32)
  int tmp = -1;
  for (int attempt = 0; tmp < 0 && attempt < 100; ++attempt) {
    *path = (std::filesystem::temp_directory_path() / unique_name("qel_capture_")).string();
    tmp = _open(path->c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_TEXT, _S_IREAD | _S_IWRITE);
  }
  return tmp;
#else
  char tmpl[] = "/tmp/qel_capture_XXXXXX";
  const int tmp = mkstemp(tmpl);
  *path = tmpl;
  return tmp;
#endif
}

}  // namespace

// The C runtime's descriptor `fd` writes to a file of our own until text().
Capture::Capture(int fd) : fd_(fd) {
  std::fflush(nullptr);
  const int tmp = open_capture_file(&path_);
  if (tmp < 0) {
    std::perror("cannot create the capture file");
    std::abort();
  }
  saved_ = dup(fd_);
  dup2(tmp, fd_);
  close(tmp);
}

std::string Capture::text() {
  if (!done_) {
    std::fflush(nullptr);
    dup2(saved_, fd_);
    close(saved_);
    text_ = read_file(path_);
    std::remove(path_.c_str());
    done_ = true;
  }
  return text_;
}

Capture::~Capture() { text(); }

void refuse_writes(int fd) {
#if defined(_WIN32)
  const int refusing = _open("NUL", _O_RDONLY);
  _dup2(refusing, fd);
  _close(refusing);
#else
  const int refusing = open("/dev/full", O_WRONLY);
  dup2(refusing, fd);
  close(refusing);
#endif
}

}  // namespace qel::testing
