#!/usr/bin/env bash
# Installs the Debian packages the editor, its tools and its tests need,
# skipping those already present. Uses sudo when not run as root.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-private-dev libgl-dev libgtest-dev libpng-dev
    libcli11-dev nlohmann-json3-dev
    pybind11-dev python3-dev python3-numpy python3-pytest python3-pil
    xvfb xdotool imagemagick xauth python3 git jq
    clang libclang-rt-14-dev
    dpkg-dev file desktop-file-utils libxml2-utils shared-mime-info
    lintian appstream man-db go-md2man librsvg2-bin bash-completion
    fonts-dejavu-core fonts-dejavu-extra # the window's font (DejaVu Sans Condensed) is in -extra
)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
