# 64-bit Arm check, included by the Makefile:
#   make test-aarch64   cross-build the shared code and its unit tests (engine, processor, presets, state,
#                       real-time, fuzz replay) with Debian's g++-aarch64-linux-gnu and run them under
#                       qemu-aarch64 (build-aarch64/); no host, editor or window tests (they need X11's libraries)
# The arm64 libraries come from Debian's multiarch packages: the first run adds the arm64 architecture to dpkg.

AARCH64_BUILD_DIR ?= build-aarch64
AARCH64_PACKAGES  := g++-aarch64-linux-gnu qemu-user libstdc++6:arm64 libgtest-dev:arm64 \
    libfreetype-dev:arm64 libpng-dev:arm64 libjpeg-dev:arm64 libasound2-dev:arm64

.PHONY: aarch64-deps test-aarch64

aarch64-deps:
	@dpkg --print-foreign-architectures | grep -qx arm64 || $(SUDO) dpkg --add-architecture arm64
	$(call install-missing-packages,$(AARCH64_PACKAGES),the arm64 cross packages)

$(AARCH64_BUILD_DIR)/CMakeCache.txt: | deps aarch64-deps
	cmake -S . -B $(AARCH64_BUILD_DIR) -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
	    -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DKELVO_BUILD_BENCH=OFF -DKELVO_BUILD_HOST_SIDE=OFF

test-aarch64: $(AARCH64_BUILD_DIR)/CMakeCache.txt
	@t0=$$(date +%s); cmake --build $(AARCH64_BUILD_DIR) -j$(JOBS) || exit 1; \
	echo "aarch64 build: $$(( $$(date +%s) - t0 )) s"
	@t0=$$(date +%s); cd $(AARCH64_BUILD_DIR) && ctest --output-on-failure -j$(JOBS) -L unit || exit 1; \
	echo "aarch64 tests under qemu: $$(( $$(date +%s) - t0 )) s"
