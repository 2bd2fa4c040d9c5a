#!/usr/bin/env bash
# debian_source.sh <source package> <directory>
#
# Fetches the source package of this Debian release and unpacks it, with
# Debian's patches applied, into <directory> (replaced if it exists).  The
# source comes from the archive that the machine's own apt configuration
# names for the release's main component, whichever mirror that is; the
# fetch uses a list and cache of its own, so that the machine's apt
# configuration and state are left as they are.  Needs apt and dpkg-dev.
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 <source package> <directory>" >&2
  exit 2
fi
package=$1
dest=$2

. /etc/os-release
# The archive of this release's main component among the machine's
# configured sources (deb822 and one-line sources files alike).
uri=$(apt-get indextargets --format '$(REPO_URI) $(CODENAME) $(COMPONENT) $(TARGET_OF)' |
  awk -v release="$VERSION_CODENAME" '$2 == release && $3 == "main" && $4 == "deb" { print $1; exit }')
if [ -z "$uri" ]; then
  echo "$0: the apt configuration names no archive for $VERSION_CODENAME main" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/download"
echo "deb-src $uri $VERSION_CODENAME main" >"$work/sources.list"
apt_options=(-o "Dir::Etc::SourceList=$work/sources.list" -o "Dir::Etc::SourceParts=$work/none"
  -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache" -o "APT::Sandbox::User=$(id -un)")
apt-get -q "${apt_options[@]}" update >/dev/null
(cd "$work/download" && apt-get -q "${apt_options[@]}" source --download-only "$package" >/dev/null)
mkdir -p "$(dirname "$dest")"
rm -rf "$dest"
dpkg-source --no-check -x "$work"/download/"${package}"_*.dsc "$dest" >/dev/null
