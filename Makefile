# make run   : install what is missing, build, start the program under Wine
# make test  : install what is missing, build, run every test under Wine and Xvfb
#              (a subset: make test ARGS='-R FolderScan'; ARGS go to ctest as they are)
# make soak  : build, then run the whole suite SOAK times (default 5) and list every test
#              that failed in any run, with its count
# make bench : install what is missing, build, run the benchmarks and print their figures
# make dist  : build dist/aogame-<version>-win32.zip, the release for Windows users
# make clean : remove the build folder (with its Wine prefix) and dist/
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
SOAK ?= 5
ARGS ?=

# Sub-makes (CMake's) say nothing about the folders they enter.
MAKEFLAGS += --no-print-directory

.PHONY: all setup build run test soak bench dist clean

all: build

setup:
	@bash scripts/install-packages.sh
	@bash scripts/wine-prefix.sh $(BUILD_DIR)

# The toolchain is named only when the build folder is configured the first time; later
# runs let the build itself re-run CMake when a CMakeLists.txt changed.
build: setup
	@if [ ! -f $(BUILD_DIR)/CMakeCache.txt ]; then \
	    cmake -S . -B $(BUILD_DIR) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake >/dev/null; \
	fi
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@bash scripts/run-program.sh $(BUILD_DIR)

test: build
	@bash scripts/run-tests.sh $(BUILD_DIR) $(JOBS) $(ARGS)

soak: build
	@bash scripts/soak.sh $(BUILD_DIR) $(JOBS) $(SOAK) $(ARGS)

bench: build
	@bash scripts/run-bench.sh $(BUILD_DIR)

dist: build
	@python3 scripts/make-dist.py $(BUILD_DIR) dist

clean:
	rm -rf $(BUILD_DIR) dist
