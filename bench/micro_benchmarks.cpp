// Micro-benchmarks of the hot loops, on the benchmark inputs drawn in memory:
// pixel rows to image table text, glyph records to font table text, and glyph
// packing. Output goes to a sink that only counts it, so the figures are the
// formatting alone. Build with -DBASCONST_BENCHMARKS=ON.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "bench_inputs.h"
#include "font/bff.h"
#include "font/font_table.h"
#include "font/glyph_packer.h"
#include "image/bmp_image_table.h"
#include "image/image_table.h"
#include "io/text_output.h"

namespace {

// The fonts of the whole-program benchmark.
constexpr std::array<BenchFontShape, 3> font_shapes = {{
    {8, 8, 95, 19, 32},
    {32, 32, 256, 16, 0},
    {64, 64, 126, 14, 1},
}};

std::string font_label(const BenchFontShape& shape) {
    return std::to_string(shape.cell_width) + "x" + std::to_string(shape.cell_height) + " x " +
           std::to_string(shape.glyphs);
}

TextOutput counting_output(std::size_t& bytes) {
    return text_output_open([&bytes](std::string_view block) {
        bytes += block.size();
        return true;
    });
}

void image_rows_to_text(benchmark::State& state) {
    const auto width = static_cast<std::uint32_t>(state.range(0));
    const auto height = static_cast<std::uint32_t>(state.range(1));
    const BmpImagePtr image = draw_bench_image(width, height);
    if (!image) {
        state.SkipWithError("no image");
        return;
    }
    std::size_t bytes = 0;
    TextOutput out = counting_output(bytes);
    for (auto _ : state) {
        write_image_table(*image, "bench", out);
        text_output_flush(out);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * width * height);
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["pixels"] = static_cast<double>(std::uint64_t{width} * height);
}
// Picture sizes of the whole-program benchmark (the largest cut to 512 rows,
// the same rows per second), and narrow pictures where the per-row work shows.
BENCHMARK(image_rows_to_text)
    ->Args({1024, 768})
    ->Args({2048, 2048})
    ->Args({4096, 512})
    ->Args({7, 65535})
    ->Args({1, 65535})
    ->Unit(benchmark::kMillisecond);

bool packed_bench_font(std::size_t index, PackedFont& font) {
    const std::vector<std::uint8_t> file = draw_bench_font(font_shapes[index]);
    return pack_font(file, font) == PackResult::Packed;
}

void glyph_records_to_text(benchmark::State& state) {
    const auto index = static_cast<std::size_t>(state.range(0));
    PackedFont font;
    if (!packed_bench_font(index, font)) {
        state.SkipWithError("font not packed");
        return;
    }
    std::size_t bytes = 0;
    TextOutput out = counting_output(bytes);
    for (auto _ : state) {
        write_font_table(font, "bench", out);
        text_output_flush(out);
    }
    state.SetLabel(font_label(font_shapes[index]));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(font.glyphs.size()));
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(glyph_records_to_text)->DenseRange(0, font_shapes.size() - 1)->Unit(benchmark::kMicrosecond);

void glyph_packing(benchmark::State& state) {
    const auto index = static_cast<std::size_t>(state.range(0));
    const std::vector<std::uint8_t> file = draw_bench_font(font_shapes[index]);
    const std::span<const std::uint8_t> bytes(file);
    const FontLayout layout = font_layout(bff_decode_header(bytes.first<bff_header_size>()));
    const std::span<const std::uint8_t> pixel_data = bytes.subspan(bff_header_size);
    // The records are cleared and filled again on every round; the buffer is
    // allocated once.
    PackedFont font;
    for (auto _ : state) {
        benchmark::DoNotOptimize(pack_font(layout, pixel_data, font));
        benchmark::ClobberMemory();
    }
    // Items are the sampled pixels: every packed cell less its last column.
    const BffHeader& header = layout.header;
    const std::uint32_t packed = layout.packed.count;
    const std::uint64_t samples = std::uint64_t{packed} * (header.cell_width - 1) * header.cell_height;
    state.SetLabel(font_label(font_shapes[index]) + ", " + std::to_string(packed) + " packed");
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(samples));
}
BENCHMARK(glyph_packing)->DenseRange(0, font_shapes.size() - 1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
