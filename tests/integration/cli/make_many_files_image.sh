#!/usr/bin/env bash
# A FAT image of 2,000 files of 50,000 random bytes each in DOCS/, made with mkfs.vfat
# and mtools: a recovery whose copying lasts long enough to watch.
#   make_many_files_image.sh FOLDER   (makes FOLDER/many.img)
set -euo pipefail
folder=$1
rm -rf "$folder"
mkdir -p "$folder/DOCS"
python3 - "$folder/DOCS" <<'PY'
import os, sys
for i in range(2000):
    with open(os.path.join(sys.argv[1], f"f{i:04d}.bin"), "wb") as f:
        f.write(os.urandom(50000))
PY
mkfs.vfat -C "$folder/many.img" 131072 >/dev/null
mcopy -s -i "$folder/many.img" "$folder/DOCS" ::/
rm -rf "$folder/DOCS"
