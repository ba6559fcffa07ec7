#!/usr/bin/env bash
# Installs every Debian package Norvanta needs to build, run and test. Run as root on a fresh
# machine; running it again when everything is present changes nothing.
#   setup.sh --check   installs nothing; exits 1 when something is missing (any user may run it)
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev clang-format
  libgtest-dev libgmock-dev
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev
  libcanberra-dev libgmime-3.0-dev
  locales xdg-utils
  fonts-comic-neue fonts-dejavu-core
  msmtp python3 python3-aiosmtpd
  xvfb openbox xdotool imagemagick
  dpkg-dev file lintian desktop-file-utils appstream bash-completion
  libx11-dev sox libicu-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
locale_missing=0
locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$' || locale_missing=1
if [ "${1:-}" = --check ]; then
  [ ${#missing[@]} -eq 0 ] && [ $locale_missing = 0 ]
  exit
fi

if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The number tests also run under a locale whose decimal separator is the comma.
if [ $locale_missing = 1 ]; then
  sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' >> /etc/locale.gen
  sed -i 's/^# *\(en_US.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  locale-gen >/dev/null
fi
