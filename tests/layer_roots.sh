#!/usr/bin/env bash
# The build's own layer rule: a source of a layer is compiled with the include roots of its
# layer and of those it links, so an include of a layer above or beside it is not found. This
# plants such includes in a file compiled as each layer's sources are, and checks that the
# build refuses them and takes the layer's own.
#   tests/layer_roots.sh CXX BUILD-DIR
set -u
cxx=$1
inc=$2/include
plant=$(mktemp -d /tmp/tk-plant-XXXXXX)
trap 'rm -rf "$plant"' EXIT
faults=0
# layer | the roots its sources see | an include it may use | includes it must not reach
check() {
  local layer=$1 roots=$2 allowed=$3 forbidden=$4 flags=() r
  for r in $roots; do flags+=("-I$inc/$r"); done
  printf '#include "%s"\n' "$allowed" >"$plant/ok.cpp"
  if ! "$cxx" -std=c++20 -fsyntax-only "${flags[@]}" "$plant/ok.cpp" 2>"$plant/err"; then
    echo "$layer: its own include $allowed does not compile:"; cat "$plant/err"
    faults=$((faults + 1))
  fi
  for f in $forbidden; do
    printf '#include "%s"\n' "$f" >"$plant/up.cpp"
    if "$cxx" -std=c++20 -fsyntax-only "${flags[@]}" "$plant/up.cpp" 2>/dev/null; then
      echo "$layer: a planted #include \"$f\" compiled; the layer must not see it"
      faults=$((faults + 1))
    fi
  done
}
check services "services" services/bytes.h "kit/kit.h document/program.h render/session.h"
check kit "kit services" kit/kit.h "document/program.h render/session.h"
check document "document services" document/program.h "kit/kit.h kit/cells.h render/session.h"
check render "render document kit services" render/session.h "forms/formloop.h shell/shell.h"
[ "$faults" -eq 0 ] || exit 1
echo "layer roots: every planted upward include was refused"
