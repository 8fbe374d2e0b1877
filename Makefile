# Zodirid: the two commands that do the whole set-up on a fresh Debian 12 machine:
#   make play   installs what is missing, builds and runs the game
#   make test   installs what is missing, builds with sanitizers and runs every test
# and for the web build (WebAssembly, played in a phone's browser):
#   make web        builds build-web/page (the libraries first, from Debian's source packages)
#   make serve-web  serves it on http://127.0.0.1:$(PORT)/
#   make test-web   plays it in Chromium in a phone's emulation
JOBS   ?= $(shell nproc)
BUILD  ?= build
TBUILD ?= build-test
FBUILD ?= build-fuzz
WBUILD ?= build-web
PORT   ?= 18400
ARGS   ?=

.PHONY: all deps build play test soak bench fuzz coverage clean format web serve-web test-web bench-web

all: build

deps:
	@./scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZODIRID_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS)

play: build
	./$(BUILD)/src/app/zodirid $(ARGS)

test: deps
	cmake -S . -B $(TBUILD) -DCMAKE_BUILD_TYPE=Debug -DZODIRID_SANITIZE=ON -DZODIRID_BENCH=OFF \
	      -DZODIRID_WERROR=ON -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g"
	cmake --build $(TBUILD) -j $(JOBS)
	ctest --test-dir $(TBUILD) --output-on-failure -j $(JOBS) --timeout 300

# The long robustness run: every call of the save path failed with every error (once and from then
# on) and killed, under the fault-injection shim, and 1,000 kill cycles of the game itself.
soak: deps
	cmake -S . -B $(TBUILD) -DCMAKE_BUILD_TYPE=Debug -DZODIRID_SANITIZE=ON -DZODIRID_BENCH=OFF \
	      -DZODIRID_WERROR=ON -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g"
	cmake --build $(TBUILD) -j $(JOBS) --target tools_tests zodirid story_content zodirid_faultshim zodirid_save_cycle
	ZODIRID_SOAK=1 SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ./$(TBUILD)/tests/tools_tests \
	      --gtest_filter='FaultInjection.*:KillCycle.*'

# ARGS reach each benchmark program as words (quotes group them, as in the shell) and never through
# the shell itself, so a filter such as --benchmark_filter='A|B' is a regular expression, not a pipe.
# A program none of whose benchmarks the filter matches is passed over without a word.
BENCH_ARGS = '$(subst ','\'',$(ARGS))'
bench: build
	cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	@for b in $(BUILD)/bench/bench_*; do \
	  if ! list=$$(printf '%s\n' $(BENCH_ARGS) | xargs $$b --benchmark_list_tests 2>&1); then \
	    echo "== $$b"; echo "$$list"; exit 1; fi; \
	  case "$$list" in ""|"Failed to match any benchmarks"*) continue;; esac; \
	  echo "== $$b"; printf '%s\n' $(BENCH_ARGS) | xargs $$b || exit 1; done

# Story coverage: autoplay over SEEDS seeds, JOBS runs at a time, then storyc coverage (see
# scripts/coverage.sh); the report does not depend on JOBS.
SEEDS ?= 50
coverage: build
	BUILD=$(BUILD) JOBS=$(JOBS) ./scripts/coverage.sh $(SEEDS)

# libFuzzer runs of every fuzz target (SECONDS each, five minutes by default: half an hour in all), with
# a memory and a time limit per input so that a cache without bound or a stall fails the run. New
# inputs gather in $(FBUILD)/corpus/<target>; fuzz/corpus/<target> holds the committed seeds. The
# address sanitizer keeps a small quarantine of freed memory and hands freed pages back, so the
# memory limit measures what the program holds, not what the sanitizer keeps.
SECONDS_PER_TARGET ?= 300
FUZZ_ASAN_OPTIONS ?= quarantine_size_mb=64:allocator_release_to_os_interval_ms=500
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FBUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZODIRID_FUZZ=ON \
	      -DZODIRID_TESTS=OFF -DZODIRID_BENCH=OFF
	cmake --build $(FBUILD) -j $(JOBS)
	@for f in $(FBUILD)/fuzz/fuzz_*; do n=$$(basename $$f | sed 's/^fuzz_//'); mkdir -p $(FBUILD)/corpus/$$n; \
	  echo "== $$n"; ASAN_OPTIONS=$(FUZZ_ASAN_OPTIONS) $$f -max_total_time=$(SECONDS_PER_TARGET) -rss_limit_mb=1024 -timeout=10 \
	  $(FBUILD)/corpus/$$n fuzz/corpus/$$n || exit 1; done

# The web build: emscripten with the libraries of scripts/web-deps.sh, and storyc built for this machine
# (in $(BUILD)) to compile the story.
web: deps
	./scripts/web-deps.sh $(WBUILD)
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZODIRID_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS) --target storyc
	NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B $(WBUILD) -DCMAKE_BUILD_TYPE=Release \
	      -DZODIRID_WEB_PREFIX=$(abspath $(WBUILD))/deps/prefix -DZODIRID_HOST_STORYC=$(abspath $(BUILD))/tools/storyc/storyc
	NODE_PATH=/usr/share/nodejs cmake --build $(WBUILD) -j $(JOBS)

serve-web:
	./web/serve.py --port $(PORT) --dir $(WBUILD)/page

# The browser test: puppeteer-core (npm) drives Debian's chromium; it never downloads a browser.
test-web: web
	cd tests/web && npm install --no-audit --no-fund --loglevel=error
	node tests/web/browser-test.mjs $(WBUILD)/page

# The web build's figures in Chromium as a phone: download size, first frame and first message, frame
# times while someone types and while a thread is dragged, memory after an autoplay of SECONDS and
# after the starter story's autoplay towards an ending (at most WHOLE_STORY_SECONDS).
AUTOPLAY_SECONDS ?= 90
WHOLE_STORY_SECONDS ?= 900
bench-web: web
	cd tests/web && npm install --no-audit --no-fund --loglevel=error
	node bench/web/page-figures.mjs $(WBUILD)/page $(AUTOPLAY_SECONDS) $(WHOLE_STORY_SECONDS)

format:
	find src tests tools bench fuzz -name '*.h' -o -name '*.cpp' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(TBUILD) $(FBUILD) $(WBUILD)
