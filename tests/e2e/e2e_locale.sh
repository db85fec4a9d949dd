#!/bin/sh
# Runs a command in a locale built for the test in a folder of its own (the
# machine need not have it): e2e_locale.sh LOCALE CHARMAP FOLDER COMMAND...
set -eu
locale=$1 charmap=$2 folder=$3
shift 3
mkdir -p "$folder"
name="$locale.$charmap"
[ -d "$folder/$name" ] || localedef -i "$locale" -f "$charmap" "$folder/$name"
LOCPATH=$folder LANG=$name LC_ALL=$name exec "$@"
