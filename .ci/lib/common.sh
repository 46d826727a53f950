# shellcheck shell=bash
# Shared by the CI steps: package installation and timing.
# Sourced, not run.

# One apt-get update per CI run (.ci/run sets TOVRANE_CI_RUN for all its
# steps; a step run alone has its own), and again whenever the package lists
# changed after it: a marker left by an earlier run on a reused machine must
# not stand in for lists that have gone stale or been removed since.
TOVRANE_CI_RUN=${TOVRANE_CI_RUN:-$$}
apt_marker() { echo "${TMPDIR:-/tmp}/.tovrane-apt-updated-$TOVRANE_CI_RUN"; }
apt_lists_current() {
  local marker
  marker=$(apt_marker)
  [[ -f $marker && $marker -nt /var/lib/apt/lists ]]
}

# need_packages PKG... : install the Debian packages that are missing.
need_packages() {
  local missing=()
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  if ((${#missing[@]})); then
    echo "ci: installing ${missing[*]}"
    local sudo=()
    [[ $(id -u) -eq 0 ]] || sudo=(sudo)
    if ! apt_lists_current; then
      "${sudo[@]}" apt-get update -qq
      sleep 1  # the marker must be strictly newer than the lists just written
      touch "$(apt_marker)"
    fi
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
}

# need_i386 : enable the i386 architecture for multilib/wine32 packages.
need_i386() {
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    local sudo=()
    [[ $(id -u) -eq 0 ]] || sudo=(sudo)
    "${sudo[@]}" dpkg --add-architecture i386
    rm -f "$(apt_marker)"
  fi
}

# step NAME COMMAND... : run a command with a banner and its duration. Under
# .ci/run every step's time is also kept (TOVRANE_CI_TIMES) for the table
# at the end (step_times), a step inside a step indented.
step() {
  local name=$1; shift
  local start=$SECONDS started depth=${TOVRANE_CI_DEPTH:-0}
  started=$(date +%s%N)
  echo "::: $name"
  TOVRANE_CI_DEPTH=$((depth + 1)) "$@"
  local took=$((SECONDS - start))
  echo "::: $name done in $took s"
  if [[ -n ${TOVRANE_CI_TIMES:-} ]]; then
    printf '%s\t%s\t%s\t%s\n' "$started" "$depth" "$took" "$name" >>"$TOVRANE_CI_TIMES"
  fi
}

# step_times : the kept steps' times, in the order they started.
step_times() {
  sort -n "$TOVRANE_CI_TIMES" | while IFS=$'\t' read -r _ depth took name; do
    printf '%6d s  %*s%s\n' "$took" $((2 * depth)) "" "$name"
  done
}
