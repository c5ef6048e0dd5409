# Quizmoot: `make run` starts the board, `make test` runs every test.
# Both install the Debian packages that are missing (as root), configure and build: `make run`
# only what the board needs, `make test` the rest besides (tests, benchmarks, fuzz replays).

BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
TSAN_BUILD ?= build-tsan
VAR        ?= var
# make run: the data directory (VAR), and ports for this run only (PORT=N listens for telnet on
# 127.0.0.1:N, SSH_PORT=N for SSH; without them the board listens where VAR/bbshost.toml says:
# telnet on 127.0.0.1:2323 and SSH on 127.0.0.1:2222 as made).
# WEB_PORT=N serves the web pages on 127.0.0.1:N for this run (as made: 127.0.0.1:8023).
PORT       ?=
SSH_PORT   ?=
WEB_PORT   ?=
JOBS       ?= $(shell nproc)
CMAKE_FLAGS ?=
FUZZ_TARGET ?=
FUZZ_SECONDS ?= 60

# What building and running the board takes.
RUN_PACKAGES = cmake ninja-build g++ pkg-config libsqlite3-dev libboost-dev libtelnet-dev libsodium-dev \
               libyaml-cpp-dev libxml2-dev \
               libargon2-dev libtomlplusplus-dev libcsv-dev nlohmann-json3-dev libssh-dev libsystemd-dev \
               libssl-dev
# What the tests, benchmarks, fuzz targets, sanitizer builds and the format check take besides.
TEST_PACKAGES = clang sqlite3 libgtest-dev libgmock-dev libbenchmark-dev libclang-rt-14-dev chromium \
                chromium-driver python3 python3-selenium clang-format openssh-client socat netcat-openbsd tmux \
                rsh-redone-client openssl
# The programs `make run` builds; bbshost brings the module, QZLOAD, the web files and the sample
# sets along (its dependencies).
RUN_TARGETS = bbshost keyfile

# make deb and its tests (tests/package): debhelper's package build, lintian, mmdebstrap for a
# throwaway root to install the package in, man for the man pages.
DEB_PACKAGES = build-essential debhelper dpkg-dev lintian mmdebstrap man-db

# make install: where (PREFIX), and a staging root before it (DESTDIR) as packagers use it.
PREFIX     ?= /usr/local
DESTDIR    ?=
# make deb: where the package, its build records and the copy of the tree it is built from go.
DEB_BUILD  ?= build-deb

# The web page's scripts (xterm.js) come from the npm registry, pinned by web/package-lock.json.
WEB_MODULES = web/node_modules/.package-lock.json

.PHONY: all run test test-sanitize test-tsan fuzz fuzz-run format-check bench deps run-deps web-deps \
        build build-run clean install deb deb-deps

all: build

# Installs the Debian packages of $(1) that are missing (as root; others are told the command).
define install_missing
	@missing=""; for p in $(1); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing:$$missing"; \
	    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing >/dev/null || exit 1; \
	  else \
	    echo "Missing packages. Run:  sudo apt-get install$$missing"; exit 1; \
	  fi; \
	fi
endef

run-deps:
	$(call install_missing,$(RUN_PACKAGES))
	@$(MAKE) --no-print-directory web-deps

deps: run-deps
	$(call install_missing,$(TEST_PACKAGES))

deb-deps:
	$(call install_missing,$(DEB_PACKAGES))

# npm ci installs exactly what the lock file names; it runs again when the lock file changes.
web-deps: $(WEB_MODULES)

$(WEB_MODULES): web/package-lock.json web/package.json
	@command -v npm >/dev/null 2>&1 || { \
	  if [ "$$(id -u)" = 0 ]; then apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq npm >/dev/null || exit 1; \
	  else echo "npm is missing. Run:  sudo apt-get install npm"; exit 1; fi; }
	cd web && npm ci --no-audit --no-fund --loglevel=error
	@touch $@

# A build folder made by `make run` has no tests; `make build` turns them on in it (a configure,
# no rebuild of what is built).
build: deps
	@if [ ! -f $(BUILD)/build.ninja ] || grep -q '^QZ_TESTS:BOOL=OFF' $(BUILD)/CMakeCache.txt; then \
	  cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQZ_TESTS=ON -DQZ_BENCH=ON \
	    $(CMAKE_FLAGS) || exit 1; \
	fi
	cmake --build $(BUILD) -j $(JOBS)

# What the board needs, and only that; a folder that `make build` configured keeps its tests.
build-run: run-deps
	@if [ ! -f $(BUILD)/build.ninja ]; then \
	  cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQZ_TESTS=OFF -DQZ_BENCH=OFF \
	    $(CMAKE_FLAGS) || exit 1; \
	fi
	cmake --build $(BUILD) -j $(JOBS) --target $(RUN_TARGETS)

# The package test needs root (it is skipped without) and the packaging tools, which make test
# installs as root.
test: build $(if $(filter 0,$(shell id -u)),deb-deps)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-sanitize: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQZ_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# The tests labelled threads (the board, host and module tests) built with clang's ThreadSanitizer,
# which understands the memory fences of Asio (gcc's ignores them). A report from any process
# they start (bbshost too) goes to $(TSAN_BUILD)/tsan-reports/ and fails the run.
test-tsan: deps
	CC=clang CXX=clang++ cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DQZ_TSAN=ON $(CMAKE_FLAGS)
	cmake --build $(TSAN_BUILD) -j $(JOBS)
	@reports=$(abspath $(TSAN_BUILD))/tsan-reports; rm -rf $$reports; mkdir -p $$reports; \
	TSAN_OPTIONS="log_path=$$reports/report second_deadlock_stack=1 $(TSAN_OPTIONS)" \
	  ctest --test-dir $(TSAN_BUILD) -L threads --output-on-failure -j $(JOBS); status=$$?; \
	if [ -n "$$(ls $$reports)" ]; then \
	  cat $$reports/*; echo "ThreadSanitizer reports: $$(ls $$reports | wc -l), kept in $$reports"; exit 1; \
	fi; exit $$status

fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DQZ_FUZZ=ON -DQZ_TESTS=OFF -DQZ_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@echo "Fuzz targets are in $(FUZZ_BUILD)/bin (fuzz_*); see docs/operations.md."

# Runs one libFuzzer target for FUZZ_SECONDS on its seed corpus, which is only read: new inputs
# go to $(FUZZ_BUILD)/corpus-new/<target>, crash files to $(FUZZ_BUILD)/artifacts/.
fuzz-run: fuzz
	@seeds=$$(ls -d $(CURDIR)/fuzz/*/corpus/$(FUZZ_TARGET) 2>/dev/null); \
	if [ -z "$(FUZZ_TARGET)" ] || [ ! -d "$$seeds" ]; then \
	  echo "Name one fuzz target: make fuzz-run FUZZ_TARGET=NAME, NAME one of:" \
	    $$(for d in $(CURDIR)/fuzz/*/corpus/*; do basename $$d; done); exit 2; \
	fi; \
	scratch=$(abspath $(FUZZ_BUILD))/corpus-new/$(FUZZ_TARGET); \
	mkdir -p $$scratch $(abspath $(FUZZ_BUILD))/artifacts && \
	$(FUZZ_BUILD)/bin/$(FUZZ_TARGET) -max_total_time=$(FUZZ_SECONDS) \
	  -artifact_prefix=$(abspath $(FUZZ_BUILD))/artifacts/ $$scratch $$seeds

# Fails when a tracked C++ source differs from what clang-format makes of it (.clang-format).
format-check: deps
	git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

bench: build
	@ls $(BUILD)/bin/bench_* 2>/dev/null | sed 's/^/benchmark: /'

run: build-run
	@if [ ! -f $(VAR)/bbshost.toml ]; then $(BUILD)/bin/bbshost init $(VAR) --then-serve < /dev/null || exit 1; fi
	$(abspath $(BUILD))/bin/bbshost serve $(VAR) $(if $(PORT),--listen 127.0.0.1:$(PORT)) $(if $(SSH_PORT),--ssh 127.0.0.1:$(SSH_PORT)) $(if $(WEB_PORT),--web 127.0.0.1:$(WEB_PORT))

# The programs, the module, the library, the shipped files and the man pages into $(PREFIX)
# (under $(DESTDIR) when given), stripped; nothing of the tests, benchmarks or fuzz targets.
install: build
	DESTDIR=$(DESTDIR) cmake --install $(BUILD) --prefix $(PREFIX) --strip

# The Debian package quizmoot, built with dpkg-buildpackage from a copy of the tree and checked
# with lintian: $(DEB_BUILD)/quizmoot_VERSION_ARCH.deb (see docs/operations.md).
deb: deps deb-deps
	DEB_BUILD_OPTIONS="parallel=$(JOBS) $$DEB_BUILD_OPTIONS" sh debian/make-deb.sh $(DEB_BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(TSAN_BUILD) $(DEB_BUILD)
