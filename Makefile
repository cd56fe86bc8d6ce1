# `make run` builds and starts the player on the staged data tree; `make test` builds with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs every test. Both install what is
# missing first.
JOBS ?= $(shell nproc)
# Most test programs spend much of their time waiting on the program they drive (a journey's
# player, a worker thread, a loopback server): twice as many at once as there are jobs keeps the
# cores busy.
TEST_JOBS ?= $(shell echo $$(( 2 * $(JOBS) )))
BUILD ?= build

.PHONY: run test deps build-run build-test stage clean clean-data pinyin-table bench fuzz

deps:
	@scripts/install-deps.sh

build-run: deps
	cmake -S . -B $(BUILD)/run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQN_TESTS=OFF
	cmake --build $(BUILD)/run -j $(JOBS)

stage:
	python3 tools/stage_data.py data $(BUILD)/data

run: build-run stage
	cd $(BUILD)/run/bin && ./player

build-test: deps
	cmake -S . -B $(BUILD)/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQN_SANITIZE=ON -DQN_BENCHMARKS=OFF
	cmake --build $(BUILD)/test -j $(JOBS)

test: build-test stage
	cd $(BUILD)/test && ctest --output-on-failure -j $(TEST_JOBS)

# Builds the Google Benchmark programs in an optimised build (not part of `make test`), then runs
# the drawing ones, each next to its outside anchor (pixman, libswscale, libjpeg) in the same run,
# and the read-out of a bulk operation's ticked songs against a plain read of the list.
bench: deps
	cmake -S . -B $(BUILD)/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQN_BENCHMARKS=ON
	cmake --build $(BUILD)/bench -j $(JOBS)
	$(BUILD)/bench/bin/graphics_vector_bench
	$(BUILD)/bench/bin/graphics_image_bench
	$(BUILD)/bench/bin/ticked_rows_bench

# Builds every libFuzzer target with clang (address and undefined-behaviour sanitizers), then runs
# each for FUZZ_SECONDS on a scratch copy of its corpus, FUZZ_JOBS targets at once, and prints
# executions and coverage. Not part of `make test`; new inputs stay in $(BUILD)/fuzz/work, never
# in the committed corpora.
FUZZ_SECONDS ?= 10
FUZZ_JOBS ?= 1
fuzz: deps
	cmake -S . -B $(BUILD)/fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	      -DCMAKE_BUILD_TYPE=Debug -DQN_SANITIZE=ON -DQN_FUZZ=ON -DQN_BENCHMARKS=OFF
	cmake --build $(BUILD)/fuzz -j $(JOBS) --target qn_fuzz_all
	python3 tools/run_fuzz.py --jobs $(FUZZ_JOBS) $(BUILD)/fuzz/bin . $(BUILD)/fuzz/work $(FUZZ_SECONDS)

# Re-runs the pinyin order generator on Debian's Unihan data and checks that the committed
# musicdb/pinyin_order.inc is reproduced byte for byte. A tool check, not part of `make test`.
pinyin-table: deps
	python3 tools/pinyin/generate.py --check

# Forgets what the player wrote (settings, resume point, databases): the next run starts fresh.
clean-data:
	rm -rf $(BUILD)/data

clean:
	rm -rf $(BUILD)
