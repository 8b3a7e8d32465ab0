# Sourced by run.sh and test.sh. Lets a clone in another folder reuse what a build of the same
# sources left in the compiler cache: paths under the clone's root are hashed relative to it, and
# the build folder does not enter the hash of objects with debug info. A user's own CCACHE_*
# settings win; CCACHE_DIR keeps the cache elsewhere (the default is ~/.cache/ccache).
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
# The sanitizer and fuzz builds together take a few GB; leave room for the release build too.
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-12G}"
