#!/usr/bin/env bash
# Installs those of the named Debian packages that are missing (as root, or through sudo).
#   scripts/install-missing.sh PACKAGE...
#   scripts/install-missing.sh --for SET...    the packages of sets that scripts/packages.sh names
set -euo pipefail
if [ "${1:-}" = --for ]; then
  shift
  mapfile -t packages < <("$(dirname "$0")/packages.sh" "$@")
  set -- "${packages[@]}"
fi
missing=()
for package in "$@"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
[ ${#missing[@]} -gt 0 ] || exit 0
echo "Installing: ${missing[*]}" >&2
sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
