# Two commands do everything on a fresh Debian 12 machine:
#   make run [APP=<program>] [ARGS="..."]   build and start a program (wordserver by default)
#   make test                               build with ASan+UBSan and run the whole CTest suite
# Further: make bench, make fuzz SECONDS=N, make soak [SANITIZE=1], make install [PREFIX=...]
# [DESTDIR=...], make package, make format, make clean.

APP     ?= wordserver
ARGS    ?=
SECONDS ?= 60
JOBS    ?= $(shell nproc)
CI      ?=
SANITIZE ?=
SOAK_ARGS ?=
PREFIX  ?= /usr/local
DESTDIR ?=

CMAKE_COMMON := -G Ninja -DCMAKE_EXPORT_COMPILE_COMMANDS=ON $(if $(CI),-DPROJECT_WERROR=ON,)

.PHONY: run test bench fuzz soak install package deps bench-deps format clean

deps:
	@tools/deps tools/packages.txt

bench-deps: deps
	@tools/deps tools/bench-packages.txt

build/run/build.ninja: | deps
	cmake -S . -B build/run $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=RelWithDebInfo

run: deps build/run/build.ninja
	@tools/run-app build/run "$(APP)" $(ARGS)

build/test/build.ninja: | deps
	cmake -S . -B build/test $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Debug -DPROJECT_SANITIZE=ON

test: deps build/test/build.ninja
	cmake --build build/test -j $(JOBS)
	cd build/test && ctest --output-on-failure -j $(JOBS) --timeout 300

build/release/build.ninja: | deps
	cmake -S . -B build/release $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Release -DPROJECT_BENCH=ON

bench: bench-deps build/release/build.ninja
	cmake --build build/release -j $(JOBS)
	@tools/run-benches build/release

build/fuzz/build.ninja: | deps
	CC=clang CXX=clang++ cmake -S . -B build/fuzz $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPROJECT_FUZZ=ON

fuzz: deps build/fuzz/build.ninja
	cmake --build build/fuzz -j $(JOBS)
	@tools/run-fuzzers build/fuzz $(SECONDS)

# The soak runs a release build, or with SANITIZE=1 an ASan+UBSan build whose servers must end
# without a single report; it starts the servers itself on loopback.
SOAK_TREE := build/soak$(if $(SANITIZE),-asan,)
SOAK_ENV := $(if $(SANITIZE),ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tools/lsan.supp,)

$(SOAK_TREE)/build.ninja: | deps
	cmake -S . -B $(SOAK_TREE) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(if $(SANITIZE),-DPROJECT_SANITIZE=ON,)

soak: deps $(SOAK_TREE)/build.ninja
	cmake --build $(SOAK_TREE) -j $(JOBS) --target soak
	@mkdir -p $(SOAK_TREE)/logs
	$(SOAK_ENV) $(SOAK_TREE)/bin/soak --log-dir $(SOAK_TREE)/logs $(if $(SANITIZE),--sanitized,) $(SOAK_ARGS)

# The install tree is the run tree, configured for the prefix, which the service units name.
install: deps build/run/build.ninja
	cmake -S . -B build/run -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build build/run -j $(JOBS)
	DESTDIR=$(DESTDIR) cmake --install build/run

build/package/build.ninja: | deps
	cmake -S . -B build/package $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr

package: deps build/package/build.ninja
	cmake --build build/package -j $(JOBS)
	cd build/package && cpack
	@tools/check-package build/package

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build
