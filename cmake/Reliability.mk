# Sanitizer and fuzzing targets, included by the Makefile.
#   make test-asan   unit, host and replay tests under AddressSanitizer + UndefinedBehaviorSanitizer
#   make test-tsan   the unit tests (threads and stress included) under ThreadSanitizer
#   make fuzz-ci     every fuzz target for FUZZ_CI_SECONDS with a fixed seed (what CI runs)
#   make fuzz        every fuzz target for FUZZ_SECONDS each, growing a corpus in the build tree
# Both sanitizer builds use Debian's clang-14 and its runtime (libclang-rt-14-dev).

SANITIZER_CC      ?= clang-14
SANITIZER_CXX     ?= clang++-14
ASAN_BUILD_DIR    ?= build-asan
TSAN_BUILD_DIR    ?= build-tsan
FUZZ_CI_SECONDS   ?= 60
FUZZ_SECONDS      ?= 600
FUZZ_TARGETS      ?= parameter_text midi_learn_map user_preset_file plugin_state block_sequence
SANITIZER_JOBS    ?= $(shell n=$$(nproc 2>/dev/null || echo 2); [ $$n -gt 4 ] && echo 4 || echo $$n)
SANITIZER_PACKAGES := clang-14 libclang-rt-14-dev

# -O1 keeps reports exact and the build short; NDEBUG keeps the framework's assertions
# (which raise SIGTRAP) out of the way of the sanitizers' own reports.
SANITIZER_CMAKE_FLAGS = -DCMAKE_C_COMPILER=$(SANITIZER_CC) -DCMAKE_CXX_COMPILER=$(SANITIZER_CXX) \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -DNDEBUG" \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -DNDEBUG" -DKELVO_BUILD_BENCH=OFF
# TSan builds the framework's modules at -O0: clang 14 instruments -O0 code about three times faster, and -O0 hides
# nothing from a sanitizer. ASan keeps them at -O1: its fuzzers parse through them (user preset files run some twenty
# times fewer inputs a minute at -O0), and its editor and host tests draw through them.
TSAN_CMAKE_FLAGS = -DKELVO_FRAMEWORK_COMPILE_OPTIONS=-O0

export ASAN_OPTIONS  ?= detect_leaks=1:halt_on_error=1:abort_on_error=1:detect_stack_use_after_return=1:strict_init_order=1
export UBSAN_OPTIONS ?= print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS  ?= halt_on_error=1:second_deadlock_stack=1:suppressions=$(CURDIR)/cmake/tsan-framework.supp

.PHONY: sanitizer-deps test-asan test-tsan fuzz-build fuzz-ci fuzz

sanitizer-deps:
	$(call install-missing-packages,$(SANITIZER_PACKAGES),the sanitizer packages)

$(ASAN_BUILD_DIR)/CMakeCache.txt: | sanitizer-deps
	cmake -S . -B $(ASAN_BUILD_DIR) $(SANITIZER_CMAKE_FLAGS) -DKELVO_SANITIZE=address -DKELVO_BUILD_FUZZ=ON

$(TSAN_BUILD_DIR)/CMakeCache.txt: | sanitizer-deps
	cmake -S . -B $(TSAN_BUILD_DIR) $(SANITIZER_CMAKE_FLAGS) $(TSAN_CMAKE_FLAGS) -DKELVO_SANITIZE=thread

test-asan: $(ASAN_BUILD_DIR)/CMakeCache.txt
	@t0=$$(date +%s); cmake --build $(ASAN_BUILD_DIR) -j$(SANITIZER_JOBS) || exit 1; \
	echo "ASan+UBSan build: $$(( $$(date +%s) - t0 )) s"
	@t0=$$(date +%s); cd $(ASAN_BUILD_DIR) && $(ON_DISPLAY) ctest --output-on-failure -j$(SANITIZER_JOBS) || exit 1; \
	echo "ASan+UBSan tests: $$(( $$(date +%s) - t0 )) s"

test-tsan: $(TSAN_BUILD_DIR)/CMakeCache.txt
	@t0=$$(date +%s); cmake --build $(TSAN_BUILD_DIR) -j$(SANITIZER_JOBS) || exit 1; \
	echo "TSan build: $$(( $$(date +%s) - t0 )) s"
	@t0=$$(date +%s); cd $(TSAN_BUILD_DIR) && $(ON_DISPLAY) ctest --output-on-failure -j$(SANITIZER_JOBS) -L unit || exit 1; \
	echo "TSan tests: $$(( $$(date +%s) - t0 )) s"

fuzz-build: $(ASAN_BUILD_DIR)/CMakeCache.txt
	cmake --build $(ASAN_BUILD_DIR) -j$(SANITIZER_JOBS) --target $(addprefix kelvo_fuzz_,$(FUZZ_TARGETS))

# Fixed seed and time per target; the kept corpus is read, new inputs go to the build tree. Each fuzzer is one
# process on one core, so SANITIZER_JOBS of them run side by side, each for its full time.
fuzz-ci: fuzz-build
	@printf '%s\n' $(FUZZ_TARGETS) | FUZZ_BUILD=$(ASAN_BUILD_DIR) \
	    xargs -P $(SANITIZER_JOBS) -I{} bash fuzz/run-fuzzers.sh $(FUZZ_CI_SECONDS) 1 {}

fuzz: fuzz-build
	@FUZZ_BUILD=$(ASAN_BUILD_DIR) bash fuzz/run-fuzzers.sh $(FUZZ_SECONDS) 0 $(FUZZ_TARGETS)
