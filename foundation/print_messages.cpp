// The writer of the chapters' print messages.
#include "foundation/print_messages.h"

#include <cstring>

#include "foundation/error_codes.h"
#include "foundation/report.h"
#include "foundation/text_output.h"

namespace qel {

PrintMessageTable qel_print_message_table(const char *chapter) {
  struct Named {
    const char *prefix;
    PrintMessageTable table;
  };
  static constexpr Named kTables[] = {
      {"E04", {kPrintMessagesE04, kPrintMessagesE04Size}},
      {"G13", {kPrintMessagesG13, kPrintMessagesG13Size}},
      {"G02", {kPrintMessagesG02, kPrintMessagesG02Size}},
      {"G03", {kPrintMessagesG03, kPrintMessagesG03Size}},
      {"H02", {kPrintMessagesH02, kPrintMessagesH02Size}},
  };
  if (chapter != nullptr) {
    for (const Named &t : kTables)
      if (std::strcmp(chapter, t.prefix) == 0) return t.table;
  }
  return {nullptr, 0};
}

bool qel_check_append_file(QelErrorRecord *fail, const char *routine, const char *outfile) {
  if (outfile == nullptr || outfile[0] == '\0') return true;
  std::FILE *test = std::strcmp(outfile, "stdin") == 0 ? nullptr : std::fopen(outfile, "a");
  if (test == nullptr) {
    qel_report<QE_NOT_APPEND_FILE>(fail, routine, outfile);
    return false;
  }
  if (std::fclose(test) != 0) {
    qel_report<QE_NOT_CLOSE_FILE>(fail, routine, outfile);
    return false;
  }
  return true;
}

bool qel_prepare_print_record(QelErrorRecord *fail, const char *routine, QelPrintRecord *rec,
                              const char *outfile, const char *chapter) {
  const char *name = outfile != nullptr && outfile[0] != '\0' ? outfile : "stdout";
  const std::size_t length = std::strlen(name);
  if (length >= sizeof rec->outfile) {
    qel_report<QE_NOT_APPEND_FILE>(fail, routine, name);
    return false;
  }
  rec->opened = 0;
  rec->to_stdout = 0;
  rec->to_stderr = 0;
  rec->reserved = 0;
  std::memcpy(rec->outfile, name, length + 1);
  rec->chapter = chapter;
  rec->error = 0;
  return true;
}

bool qel_prepare_print_file(QelErrorRecord *fail, const char *routine, QelPrintRecord *rec, const char *outfile,
                            const char *chapter) {
  // A name the record cannot hold is refused before any file is touched.
  return qel_prepare_print_record(fail, routine, rec, outfile, chapter) &&
         qel_check_append_file(fail, routine, outfile);
}

void qel_open_print_output(std::FILE **out, QelPrintRecord *rec) {
  // The name is read within its 512-byte field even when the caller left it
  // without a NUL.
  char name[sizeof rec->outfile + 1];
  const void *nul = std::memchr(rec->outfile, '\0', sizeof rec->outfile);
  const std::size_t length =
      nul != nullptr ? static_cast<std::size_t>(static_cast<const char *>(nul) - rec->outfile) : sizeof rec->outfile;
  std::memcpy(name, rec->outfile, length);
  name[length] = '\0';
  if (rec->opened == 0) {
    rec->opened = 1;
    if (std::strcmp(name, "stdout") == 0) {
      qel_ensure_console();
      *out = qel_stdout();
      rec->to_stdout = 1;
      return;
    }
    if (std::strcmp(name, "stderr") == 0) {
      *out = qel_stderr();
      rec->to_stderr = 1;
      return;
    }
    if (std::strcmp(name, "stdin") == 0) {
      rec->error = QE_NOT_APPEND_FILE;
      return;
    }
  } else if (rec->to_stdout != 0) {
    *out = qel_stdout();
    return;
  } else if (rec->to_stderr != 0) {
    *out = qel_stderr();
    return;
  }
  *out = std::fopen(name, "a");
  if (*out == nullptr) rec->error = QE_NOT_APPEND_FILE;
}

namespace {

// The printed part of a message: from the second character after its first
// colon, or the whole text without a colon.  A colon at the very end leaves
// nothing to print.
const char *printed_part(const char *text) {
  const char *colon = std::strchr(text, ':');
  if (colon == nullptr) return text;
  if (colon[1] == '\0') return nullptr;
  return colon + 2;
}

}  // namespace

void qel_print_message(QelPrintRecord *rec, const char *text, int msgno, const PrintHook *hook) {
  if (text == nullptr) {
    // Only a chapter with a table has templates; a number outside the
    // table names none.
    PrintMessageTable table = qel_print_message_table(rec->chapter);
    if (msgno < 0 || msgno >= table.size) return;
    text = table.entries[msgno];
  }
  if ((hook == nullptr || hook->print != 0) && rec->error == 0) {
    std::FILE *out = nullptr;
    qel_open_print_output(&out, rec);
    if (rec->error == 0) {
      const char *part = printed_part(text);
      if (part != nullptr) std::fputs(part, out);
      if (rec->to_stdout != 0 || rec->to_stderr != 0) {
        (void)std::fflush(out);
      } else {
        // A file is closed after every message; one whose write failed is
        // closed too, and keeps the write error as its code.
        bool write_failed = std::ferror(out) != 0;
        bool close_failed = std::fclose(out) != 0;
        if (write_failed)
          rec->error = QE_WRITE_ERROR;
        else if (close_failed)
          rec->error = QE_NOT_CLOSE_FILE;
      }
    }
  }
  if (hook != nullptr && hook->fn != nullptr && rec->error == 0) hook->fn(text, msgno, hook->user);
}

}  // namespace qel
