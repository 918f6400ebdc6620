# Sourced by ./run and ./test: installs what the build needs on Debian 12 and
# configures a build folder.  Functions only; nothing runs on sourcing.

VK27_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

vk27_missing_packages() {
    local missing=()
    while read -r pkg; do
        [ -n "$pkg" ] || continue
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
    done < "$VK27_ROOT/tools/packages.txt"
    echo "${missing[@]}"
}

vk27_install_packages() {
    local missing
    missing="$(vk27_missing_packages)"
    [ -z "$missing" ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "VK27 needs these Debian packages; install them with:" >&2
        echo "  sudo apt-get install -y --no-install-recommends $missing" >&2
        return 1
    fi
    echo "Installing: $missing"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq || return 1
    # shellcheck disable=SC2086
    apt-get install -y -qq --no-install-recommends $missing || return 1
}

# vk27_configure DIR BUILD_TYPE [cmake args...]: configures DIR when it is new or when the
# arguments differ from the ones it was configured with (so a changed option takes effect).
# The compiler cache is used where ccache is installed.
vk27_configure() {
    local dir="$1" type="$2"
    shift 2
    local args=(-G Ninja -DCMAKE_BUILD_TYPE="$type" "$@")
    if command -v ccache >/dev/null 2>&1; then
        args+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    fi
    local stamp="$VK27_ROOT/$dir/.vk27-configure-args"
    if [ -f "$VK27_ROOT/$dir/build.ninja" ] && [ "$(cat "$stamp" 2>/dev/null)" = "${args[*]}" ]; then
        return 0
    fi
    cmake -S "$VK27_ROOT" -B "$VK27_ROOT/$dir" "${args[@]}" || return 1
    printf '%s' "${args[*]}" > "$stamp"
}

# Every C++ file the project tracks is laid out by the root .clang-format; prints the ones that
# are not and fails.
vk27_check_format() {
    (cd "$VK27_ROOT" && git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror)
}

vk27_jobs() {
    nproc 2>/dev/null || echo 2
}
