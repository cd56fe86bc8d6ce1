#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, and only those that are missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache python3 lld
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev zlib1g-dev libpng-dev libjpeg62-turbo-dev libfreetype-dev libcjson-dev libfontconfig-dev
  libsqlite3-dev
  unicode-data
  fonts-noto-core fonts-wqy-microhei fonts-nanum
  librsvg2-bin
  libsqlite3-dev
  libcurl4-openssl-dev nettle-dev openssl
  libavformat-dev libavcodec-dev libswresample-dev libavutil-dev libtag1-dev
  # QR codes: drawn with libqrencode; the fixed pictures made with qrencode, tests read with zbarimg.
  libqrencode-dev qrencode zbar-tools
  # Anchors of the drawing benchmark only; the program never links them.
  libpixman-1-dev libswscale-dev
  # The host recorder writes WAV, FLAC and MP3 files through libsndfile.
  libsndfile1-dev
  # The sanitized player's clean exit in a real window is checked on an X server of the test's own.
  xvfb
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
