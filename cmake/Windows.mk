# 64-bit Windows module, included by the Makefile:
#   make build-windows  cross-build the bundle with Debian's MinGW-w64 (g++ 12, posix threads)
#   make test-windows   that, the unit, host and tool tests cross-built, and all of them run under Wine
# Both build in build-windows/. The static libpng and libjpeg the framework's image decoders need are built once
# from Debian's source packages into build-mingw-libs/, which `make clean` leaves alone.

WINDOWS_BUILD_DIR  ?= build-windows
MINGW_LIBS_DIR     ?= build-mingw-libs
WINDOWS_PACKAGES   := g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
    libz-mingw-w64-dev wine64 dpkg-dev libgtest-dev
WINDOWS_BUNDLE     := $(WINDOWS_BUILD_DIR)/KelvoTranceSynth_artefacts/$(BUILD_TYPE)/VST3/$(BUNDLE_NAME)

.PHONY: windows-deps build-windows test-windows

windows-deps:
	$(call install-missing-packages,$(WINDOWS_PACKAGES),the Windows cross packages)
	@bash cmake/windows/build-image-libs.sh $(MINGW_LIBS_DIR)

$(WINDOWS_BUILD_DIR)/CMakeCache.txt: | deps windows-deps
	cmake -S . -B $(WINDOWS_BUILD_DIR) -DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-w64-mingw32.cmake \
	    -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DKELVO_MINGW_PREFIX=$(abspath $(MINGW_LIBS_DIR))

build-windows: $(WINDOWS_BUILD_DIR)/CMakeCache.txt
	@t0=$$(date +%s); cmake --build $(WINDOWS_BUILD_DIR) -j$(JOBS) --target KelvoTranceSynth_VST3 || exit 1; \
	echo "Windows build of the bundle: $$(( $$(date +%s) - t0 )) s"; echo "Built $(WINDOWS_BUNDLE)"

# Wine's background processes must not start inside ctest (they would keep its output pipes open), so the prefix
# is made and a persistent server started first; the window tests get a virtual display, as without one the
# framework's display code crashes under Wine. The count is the sum of GoogleTest's own summaries.
WINE_PREFIX := $(abspath $(WINDOWS_BUILD_DIR))/wineprefix
WINESERVER  := /usr/lib/wine/wineserver

test-windows: $(WINDOWS_BUILD_DIR)/CMakeCache.txt
	@t0=$$(date +%s); cmake --build $(WINDOWS_BUILD_DIR) -j$(JOBS) || exit 1; \
	echo "Windows build: $$(( $$(date +%s) - t0 )) s"
	@bash cmake/windows/wine-prefix.sh "$(WINE_PREFIX)"
	@t0=$$(date +%s); export WINEPREFIX="$(WINE_PREFIX)"; $(WINESERVER) -p; \
	cd $(WINDOWS_BUILD_DIR) && $(ON_DISPLAY) ctest --output-on-failure -j$(JOBS) --timeout 900; status=$$?; \
	$(WINESERVER) -k 2>/dev/null; \
	passed=$$(grep -aE '^\[  PASSED  \] [0-9]+ test' Testing/Temporary/LastTest.log | awk '{n += $$4} END {print n + 0}'); \
	echo "Windows tests under Wine: $$passed test cases passed, $$(( $$(date +%s) - t0 )) s"; exit $$status
	@$(MAKE) --no-print-directory state-between-builds

# The Windows module's render time against the Linux module's, side by side on one pinned core (BENCH_CPU).
BENCH_CPU    ?= 0
BENCH_ROUNDS ?= 7
.PHONY: bench-windows
bench-windows: $(WINDOWS_BUILD_DIR)/CMakeCache.txt configure
	cmake --build $(BUILD_DIR) -j$(JOBS) --target KelvoTranceSynth_VST3 kelvo_host_render_bench
	cmake --build $(WINDOWS_BUILD_DIR) -j$(JOBS) --target KelvoTranceSynth_VST3 kelvo_host_render_bench
	@bash cmake/windows/wine-prefix.sh "$(WINE_PREFIX)"
	@export WINEPREFIX="$(WINE_PREFIX)"; $(WINESERVER) -p; \
	$(ON_DISPLAY) bash bench/host/linux-vs-windows.sh $(BUILD_DIR)/bench/kelvo_host_render_bench "$(BUILT_BUNDLE)" \
	    $(WINDOWS_BUILD_DIR)/bench/kelvo_host_render_bench.exe "$(WINDOWS_BUNDLE)" $(BENCH_ROUNDS) $(BENCH_CPU); \
	status=$$?; $(WINESERVER) -k 2>/dev/null; exit $$status

# A state saved by either build restores in the other with the same bytes.
.PHONY: state-between-builds
state-between-builds: $(WINDOWS_BUILD_DIR)/CMakeCache.txt configure
	cmake --build $(BUILD_DIR) -j$(JOBS) --target KelvoTranceSynth_VST3 kelvo_state_copy
	cmake --build $(WINDOWS_BUILD_DIR) -j$(JOBS) --target KelvoTranceSynth_VST3 kelvo_state_copy
	@export WINEPREFIX="$(WINE_PREFIX)"; $(WINESERVER) -p; \
	$(ON_DISPLAY) bash cmake/windows/check-state-between-builds.sh $(BUILD_DIR)/tools/kelvo_state_copy "$(BUILT_BUNDLE)" \
	    $(WINDOWS_BUILD_DIR)/tools/kelvo_state_copy.exe "$(WINDOWS_BUNDLE)"; status=$$?; \
	$(WINESERVER) -k 2>/dev/null; exit $$status
