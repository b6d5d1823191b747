# Two commands do everything on a fresh Debian 12 machine:
#   make run [APP=<program>] [ARGS="..."]   build and start a program (wordserver by default)
#   make test                               build with ASan+UBSan and run the whole CTest suite
# Further: make bench, make fuzz SECONDS=N, make soak [SANITIZE=1], make install [PREFIX=...]
# [DESTDIR=...], make package, make package-check (as root), make format, make clean;
# CI (.ci/run) also runs make release-check, make tsan and make format-check.

APP     ?= wordserver
ARGS    ?=
SECONDS ?= 60
JOBS    ?= $(shell nproc)
CI      ?=
SANITIZE ?=
SOAK_ARGS ?=
PREFIX  ?= /usr/local
DESTDIR ?=

# Every tree is configured through tools/configure-tree, which configures it again when its
# settings (CI, SANITIZE) change.
CONFIGURE := tools/configure-tree
CMAKE_COMMON := -G Ninja -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DMARROWIND_WERROR=$(if $(CI),ON,OFF)

.PHONY: run test release-check tsan format format-check bench fuzz soak install package package-check deps bench-deps clean

deps:
	@tools/deps tools/packages.txt

bench-deps: deps
	@tools/deps tools/bench-packages.txt

run: deps
	@$(CONFIGURE) build/run $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
	@tools/run-app build/run "$(APP)" $(ARGS)

test: deps
	@$(CONFIGURE) build/test $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Debug -DMARROWIND_SANITIZE=ON
	cmake --build build/test -j $(JOBS)
	cd build/test && ctest --output-on-failure -j $(JOBS) --timeout 300

# CI's further trees build only what they check: the Release tree compiles everything with the
# warnings of an optimised build and runs nothing; the ThreadSanitizer tree builds and runs the
# threaded test programs only (the GUI ones would report races inside the uninstrumented Qt).
release-check: deps
	@$(CONFIGURE) build/release-check $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Release
	cmake --build build/release-check -j $(JOBS)
	@# Only here does the allocator give freed memory back as in production: the sanitizers keep it.
	cd build/release-check && ctest --output-on-failure --timeout 300 -R 'MemoryGoesBack'

tsan: deps
	@$(CONFIGURE) build/tsan $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMARROWIND_TSAN=ON
	cmake --build build/tsan -j $(JOBS) --target threaded_tests
	cd build/tsan && ctest --output-on-failure -j $(JOBS) --timeout 300 -L threaded

bench: bench-deps
	@$(CONFIGURE) build/release $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Release -DMARROWIND_BENCH=ON -DBUILD_TESTING=OFF
	cmake --build build/release -j $(JOBS)
	@tools/run-benches build/release

fuzz: deps
	@CC=clang CXX=clang++ $(CONFIGURE) build/fuzz $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DMARROWIND_FUZZ=ON -DBUILD_TESTING=OFF
	cmake --build build/fuzz -j $(JOBS)
	@tools/run-fuzzers build/fuzz $(SECONDS)

# The soak runs a release build, or with SANITIZE=1 an ASan+UBSan build whose servers must end
# without a single report; it starts the servers itself on loopback.
SOAK_TREE := build/soak$(if $(SANITIZE),-asan,)
SOAK_ENV := $(if $(SANITIZE),ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tools/lsan.supp,)

soak: deps
	@$(CONFIGURE) $(SOAK_TREE) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
		-DMARROWIND_SOAK=ON -DMARROWIND_SANITIZE=$(if $(SANITIZE),ON,OFF)
	cmake --build $(SOAK_TREE) -j $(JOBS) --target soak
	@mkdir -p $(SOAK_TREE)/logs
	$(SOAK_ENV) $(SOAK_TREE)/bin/soak --log-dir $(SOAK_TREE)/logs $(if $(SANITIZE),--sanitized,) $(SOAK_ARGS)

# The install tree is the run tree, configured for the prefix, which the service units name.
install: deps
	@$(CONFIGURE) build/run $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
		-DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build build/run -j $(JOBS)
	DESTDIR=$(DESTDIR) cmake --install build/run

# The Debian packages (debian/), built by dpkg-buildpackage -b -us -uc from a copy of the tree:
# the .deb files land in build/package.
package: deps
	@tools/make-package build/package $(JOBS)
	@tools/check-package build/package

# Not part of make test: needs root and systemd-nspawn, and a package mirror for mmdebstrap.
package-check: package
	@tools/package-check build/package

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

format-check: deps
	@git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

clean:
	rm -rf build
