# Fistline: the two everyday commands are `make play` and `make test`.
BUILD ?= build
ASAN_BUILD ?= build-asan
SOAK_BUILD ?= build-soak
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
SOAK_LEVELS ?= 2000
SOAK_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

WEB_BUILD ?= build-web
WEB_SECONDS ?= 120

.PHONY: deps configure build play install-check test bench sound asan crash fuzz soak tidy clean web web-test web-bench

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Only the game: the tests and benchmarks wait for `make test` and `make bench`.
play: configure
	@cmake --build $(BUILD) -j $(JOBS) --target fistline
	./$(BUILD)/fistline $(ARGS)

# The installed files, checked as a desktop would read them (PREFIX: a scratch folder by default).
PREFIX ?= $(BUILD)/install-check
install-check: build
	rm -rf $(PREFIX) && cmake --install $(BUILD) --prefix $(PREFIX) >/dev/null
	desktop-file-validate $(PREFIX)/share/applications/org.fistline.Fistline.desktop
	appstreamcli validate --no-net $(PREFIX)/share/metainfo/org.fistline.Fistline.metainfo.xml

# The kill test (label long-crash) runs for minutes; `make crash` runs it.
test: build
	@scripts/check-includes --self-test && scripts/check-includes && scripts/check-format
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -LE long $(CTEST_ARGS)

# Fault injection, full disk, the kill test and the fuzzing regressions.
crash: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -L crash $(CTEST_ARGS)

# Each libFuzzer harness for FUZZ_SECONDS, built with clang under the sanitizers.
fuzz:
	@scripts/install-deps fuzz
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DFISTLINE_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_SaveReader fuzz_ContentLoader fuzz_SceneContent \
	  fuzz_StartupContent fuzz_PanelContent fuzz_LevelContent
	fuzz/run $(FUZZ_BUILD) $(FUZZ_SECONDS)

# SOAK_LEVELS levels of headless autoplay under the sanitizers, with resident memory after
# level 10 and at the end (optimised, about 1.2 s a level; CI reuses the Debug build of
# `make asan` with SOAK_BUILD and SOAK_TYPE=Debug, about 4.5 s a level).
soak: deps
	@cmake -S . -B $(SOAK_BUILD) -DFISTLINE_SANITIZE=ON -DCMAKE_BUILD_TYPE=$(SOAK_TYPE) >/dev/null
	@cmake --build $(SOAK_BUILD) -j $(JOBS) --target fistline
	tests/crash/soak $(SOAK_BUILD)/fistline $(SOAK_LEVELS)

# The bugprone and performance checks of .clang-tidy over the game and the engine.
tidy: build
	run-clang-tidy -p $(BUILD) -j $(JOBS) -quiet '^$(CURDIR)/(app|platform|framework|combat|progression|world|telemetry|devtools|scenes)/'

bench: build
	./$(BUILD)/fistline_bench --table

# The sound of a recorded autoplay run, measured with sox (scripts/check-sound).
sound: build
	scripts/check-sound --build $(BUILD)

asan: deps
	@cmake -S . -B $(ASAN_BUILD) -DFISTLINE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS) -LE 'render|long' $(CTEST_ARGS)
	@# The GL driver behind SDL's offscreen context keeps allocations past exit; leaks are
	@# checked everywhere else.
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS) -L render $(CTEST_ARGS)

# The browser build in $(WEB_BUILD): page, manifest, service worker, icons, wasm and content.
# NODE_PATH lets emscripten's optimiser find Debian's shared node modules.
web:
	@scripts/install-deps web
	@NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null
	@NODE_PATH=/usr/share/nodejs cmake --build $(WEB_BUILD) -j $(JOBS)

# The browser build in headless chromium (autoplay, save across restarts, touch, visibility,
# offline), then the wasm build's headless autoplay under node against the desktop build's.
web-test: web build
	node web/web-test.mjs $(WEB_BUILD) --seconds $(WEB_SECONDS)
	web/same-game $(BUILD)/fistline $(WEB_BUILD)/fistline-node.js

# Load time, the first interactive frame and the steady fight frame in headless chromium.
web-bench: web
	node web/web-bench.mjs $(WEB_BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(SOAK_BUILD) $(FUZZ_BUILD) $(WEB_BUILD)
