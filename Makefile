# Thin wrapper over CMake: `make demo` converts the bundled samples,
# `make test` builds and runs the whole test suite, `make test-windows` does the
# same for the Windows program (cross-built, run under Wine) and packs its ZIP.
BUILD ?= build
BUILD_WINDOWS ?= build-win
CMAKE_FLAGS ?=

.PHONY: all demo test test-windows clean

all:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j 2

demo: all
	rm -rf $(BUILD)/demo && mkdir -p $(BUILD)/demo
	cp examples/sample_font.bff $(BUILD)/demo/
	cd $(BUILD)/demo && ../basconst -f sample_font
	@echo; echo "== $(BUILD)/demo/sample_font.bas (first lines) =="; head -n 12 $(BUILD)/demo/sample_font.bas

test: all
	ctest --test-dir $(BUILD) --output-on-failure -j 2

test-windows:
	BUILD=$(BUILD_WINDOWS) .ci/windows

clean:
	rm -rf $(BUILD) $(BUILD_WINDOWS)
