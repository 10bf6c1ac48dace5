# Thin wrapper over CMake: `make demo` converts the bundled samples,
# `make test` builds and runs the whole test suite, `make test-windows` does the
# same for the Windows program (cross-built, run under Wine) and packs its ZIP,
# `make web` builds the page in the browser and `make test-web` tests it in
# Chromium against the native program, and `make package` makes the Debian
# package.
# Each first installs the Debian packages it needs and the machine lacks
# (tools/setup-debian), so a fresh machine needs nothing done by hand.
BUILD ?= build
BUILD_WINDOWS ?= build-win
CMAKE_FLAGS ?=

.PHONY: all demo test package test-windows web test-web bench-web clean

all:
	tools/setup-debian build
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j 2

DEMO_FONT ?= /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf

demo: all
	tools/setup-debian demo
	rm -rf $(BUILD)/demo && mkdir -p $(BUILD)/demo
	cp examples/sample_font.bff examples/sample_image.bmp examples/sample_logo.png $(BUILD)/demo/
	cd $(BUILD)/demo && ../basconst -f sample_font && ../basconst -b sample_image
	@echo; echo "== $(BUILD)/demo/sample_font.bas (first lines) =="; head -n 12 $(BUILD)/demo/sample_font.bas
	@echo; echo "== $(BUILD)/demo/sample_image.bas (first lines) =="; head -n 6 $(BUILD)/demo/sample_image.bas
	@echo; echo "== previews: what the device will draw =="
	cd $(BUILD)/demo && ../basconst --preview sample_font.bas sample_image.bas
	@echo "(written: $(BUILD)/demo/sample_font.png and sample_image.png)"
	cd $(BUILD)/demo && ../basconst --preview sample_font.bas --text "Hello, device!" --show
	@echo; echo "== a PNG with transparency, over white, cut to 6 bits and dithered =="
	cd $(BUILD)/demo && ../basconst --image sample_logo.png --background FFFFFF -o logo_plain.bas --name logo && \
	  ../basconst --image sample_logo.png --background FFFFFF --dither -o logo_dithered.bas --name logo && \
	  ../basconst --preview logo_plain.bas logo_dithered.bas --scale 3
	@echo "(written side by side: $(BUILD)/demo/logo_plain.png and logo_dithered.png)"
	@echo; echo "== a 640 x 480 photo (JPEG) to the device's 160 x 128 screen, cut to fill it, dithered =="
	cp examples/sample_photo.jpg $(BUILD)/demo/
	cd $(BUILD)/demo && ../basconst --image sample_photo.jpg --resize 160x128 --fit cover --dither && \
	  ../basconst --preview sample_photo.bas --scale 2
	@echo "(written: $(BUILD)/demo/sample_photo.png)"
	@echo; echo "== a TrueType font of this machine at 8 and 12 px: $(DEMO_FONT) =="
	cp $(DEMO_FONT) $(BUILD)/demo/
	cd $(BUILD)/demo && for size in 8 12; do \
	  ../basconst --font $(notdir $(DEMO_FONT)) --size $$size --name mono$$size -o mono$$size.bas && \
	  ../basconst --preview mono$$size.bas --text "Hello, device! 0123" --show || exit 1; done

test:
	tools/setup-debian build test
	$(MAKE) all
	ctest --test-dir $(BUILD) --output-on-failure -j 2

# The Debian package of the native build, $(BUILD)/basconst_VERSION_ARCH.deb
# (cpack: the generator is chosen in packaging/packaging.cmake).
package: all
	tools/setup-debian package
	cmake --build $(BUILD) --target package

test-windows:
	BUILD=$(BUILD_WINDOWS) .ci/windows

# The page in the browser: FreeType, libpng and zlib built for WebAssembly
# from Debian's sources (once; a second run finds them), then the module and
# the page into $(BUILD_WEB)/site, ready for any static host.
BUILD_WEB ?= build-web
WASM_DEPS ?= build-deps/wasm
export NODE_PATH ?= /usr/share/nodejs

web:
	tools/setup-debian web
	third_party/build.sh wasm $(WASM_DEPS) build-deps/third-party-work
	emcmake cmake -S . -B $(BUILD_WEB) -C $(WASM_DEPS)/share/basconst-third-party/find-libraries.cmake \
	  -DBASCONST_WEB=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD_WEB) -j 2

# The page in Debian's Chromium, checked against the native program of
# $(BUILD), which it builds first; the screenshot in the README is remade.
test-web: web all
	cd web/test && npm ci --no-audit --no-fund
	cd web/test && BASCONST=$(abspath $(BUILD))/basconst BASCONST_SITE=$(abspath $(BUILD_WEB))/site \
	  node --test conversions.test.mjs errors.test.mjs page.test.mjs

# A measurement, not a test: the module's size, the page's load time and
# conversions in the browser beside the native program (web/test/bench.mjs).
bench-web: web all
	cd web/test && npm ci --no-audit --no-fund
	cd web/test && BASCONST=$(abspath $(BUILD))/basconst BASCONST_SITE=$(abspath $(BUILD_WEB))/site node bench.mjs

clean:
	rm -rf $(BUILD) $(BUILD_WINDOWS) $(BUILD_WEB)

# Hardening. `make sanitize`: the whole suite under AddressSanitizer and
# UndefinedBehaviorSanitizer (g++). `make fuzz`: the libFuzzer build (clang
# 14), which runs the suite under clang's sanitizers too, then every fuzzer
# for FUZZ_SECONDS each. `make large`: the largest legitimate inputs.
SANITIZE_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_CXX ?= clang++-14
FUZZ_SECONDS ?= 60

.PHONY: sanitize fuzz large

sanitize:
	tools/setup-debian build test
	cmake -S . -B $(SANITIZE_BUILD) -DBASCONST_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug $(CMAKE_FLAGS)
	cmake --build $(SANITIZE_BUILD) -j 2
	ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j 2

fuzz:
	tools/setup-debian build test fuzz
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=$(FUZZ_CXX) -DBASCONST_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build $(FUZZ_BUILD) -j 2
	ctest --test-dir $(FUZZ_BUILD) --output-on-failure -j 2
	fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

large: all
	$(BUILD)/check_large_inputs $(BUILD)/basconst

# `make bench` measures a Release build (bench/run_benchmarks.py; see
# docs/performance.md).
.PHONY: bench
bench:
	tools/setup-debian build ci
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j 2
	python3 bench/run_benchmarks.py --build $(BUILD)
