# 64-bit Arm check, included by the Makefile:
#   make build-aarch64  cross-build the shared code and the bundle with Debian's g++-aarch64-linux-gnu
#   make test-aarch64   that, the engine and processor unit tests, and a run of them under qemu-aarch64 (what CI runs)
# Both build in build-aarch64/.
# Our code builds at the build type's optimisation, the framework's modules at -O1 (they are not what is checked).
# The arm64 libraries come from Debian's multiarch packages: the first run adds the arm64 architecture to dpkg.

AARCH64_BUILD_DIR ?= build-aarch64
AARCH64_PACKAGES  := g++-aarch64-linux-gnu qemu-user libstdc++6:arm64 libgtest-dev:arm64 \
    libfreetype-dev:arm64 libpng-dev:arm64 libjpeg-dev:arm64 libasound2-dev:arm64

# Left to the native runs: the tests over a second natively, which qemu's emulation stretches to minutes each (the
# reverb's long rests and its modulators' long runs, about 50 times slower; the threaded stress test, 150 times).
# GoogleTest patterns, which the tree's test entries leave out; FdnReverbRest's cases 3 to 8 are its "controls moving
# in the rest" and "one long rest" ones on each path.
AARCH64_REST_CASES  := Cases/FdnReverbRest.StaysWithinTheRestLevelOfANetworkThatNeverRests
AARCH64_NATIVE_ONLY := ProcessorStress.*:Rates/FdnReverbModulatorsRate.*
AARCH64_NATIVE_ONLY := $(AARCH64_NATIVE_ONLY):$(AARCH64_REST_CASES)/3:$(AARCH64_REST_CASES)/4:$(AARCH64_REST_CASES)/5
AARCH64_NATIVE_ONLY := $(AARCH64_NATIVE_ONLY):$(AARCH64_REST_CASES)/6:$(AARCH64_REST_CASES)/7:$(AARCH64_REST_CASES)/8

.PHONY: aarch64-deps build-aarch64 test-aarch64

aarch64-deps:
	@dpkg --print-foreign-architectures | grep -qx arm64 || $(SUDO) dpkg --add-architecture arm64
	$(call install-missing-packages,$(AARCH64_PACKAGES),the arm64 cross packages)

# Configured again when this file changes, so the tree's test entries follow the list above.
$(AARCH64_BUILD_DIR)/CMakeCache.txt: cmake/Aarch64.mk | deps aarch64-deps
	cmake -S . -B $(AARCH64_BUILD_DIR) -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
	    -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DKELVO_BUILD_BENCH=OFF -DKELVO_TESTS=sound \
	    -DKELVO_FRAMEWORK_COMPILE_OPTIONS=-O1 '-DKELVO_TEST_EXCLUDE=$(AARCH64_NATIVE_ONLY)'

build-aarch64: $(AARCH64_BUILD_DIR)/CMakeCache.txt
	@t0=$$(date +%s); cmake --build $(AARCH64_BUILD_DIR) -j$(JOBS) --target KelvoTranceSynth_VST3 || exit 1; \
	echo "aarch64 build of the shared code and the bundle: $$(( $$(date +%s) - t0 )) s"

test-aarch64: $(AARCH64_BUILD_DIR)/CMakeCache.txt
	@t0=$$(date +%s); cmake --build $(AARCH64_BUILD_DIR) -j$(JOBS) || exit 1; \
	echo "aarch64 build: $$(( $$(date +%s) - t0 )) s"
	@t0=$$(date +%s); cd $(AARCH64_BUILD_DIR) && ctest --output-on-failure -j$(JOBS); status=$$?; \
	echo "aarch64 tests under qemu: $$($(TEST_CASES_PASSED)) test cases passed, $$(( $$(date +%s) - t0 )) s"; \
	exit $$status
