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

# step NAME COMMAND... : run a command with a banner and its duration.
step() {
  local name=$1; shift
  local start=$SECONDS
  echo "::: $name"
  "$@"
  echo "::: $name done in $((SECONDS - start)) s"
}
