#!/usr/bin/env bash
# The layer rule, read from the sources: a file in src/LAYER includes headers of its own layer and
# of the layers below it, never of one above or beside. The build refuses such an include as well
# (a layer's include root holds only its own folder); this names every offending line at once,
# before anything is compiled.
#   tests/layers.sh [SRC-DIR]        (default: the src/ of this checkout)
set -u
src=$(cd "${1:-$(dirname "$0")/../src}" && pwd)

# What each folder of src/ may include, the layers from the bottom up. The data compilers stand
# beside the program on top of the document layer; no layer of the program includes them.
declare -A allowed=(
  [services]="services"
  [kit]="services kit"
  [document]="services document"
  [render]="services kit document render"
  [forms]="services kit document render forms"
  [shell]="services kit document render forms shell"
  [compilers]="services kit document compilers"
)

faults=0
files=0
includes=0
while IFS= read -r -d '' file; do
  rel=${file#"$src"/}
  layer=${rel%%/*}
  files=$((files + 1))
  if [ "$layer" = "$rel" ] || [ -z "${allowed[$layer]+set}" ]; then
    echo "src/$rel: not inside a layer's folder (${!allowed[*]})"
    faults=$((faults + 1))
    continue
  fi
  while IFS=: read -r line text; do
    target=${text#*\"}
    target=${target%%\"*}
    includes=$((includes + 1))
    # A name without a folder is found beside the including file, in its own layer.
    [ "$target" = "${target#*/}" ] && continue
    to=${target%%/*}
    case " ${allowed[$layer]} " in
      *" $to "*) ;;
      *)
        echo "src/$rel:$line: $layer includes \"$target\", but sees only: ${allowed[$layer]}"
        faults=$((faults + 1))
        ;;
    esac
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file")
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)

if [ "$files" -eq 0 ]; then
  echo "layers: no sources under $src"
  exit 1
fi
if [ "$faults" -gt 0 ]; then
  echo "layers: $faults include(s) against the layer order services <- kit, document <- render <- forms <- shell"
  exit 1
fi
echo "layers: $includes includes in $files files, none upwards or sideways"
