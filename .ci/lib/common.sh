# Shared by the CI steps: package installation and timing.
# Sourced, not run.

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
    if [[ ! -f /tmp/.tovrane-apt-updated ]]; then
      "${sudo[@]}" apt-get update -qq && touch /tmp/.tovrane-apt-updated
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
    rm -f /tmp/.tovrane-apt-updated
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
