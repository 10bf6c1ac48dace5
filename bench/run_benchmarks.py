#!/usr/bin/env python3
"""Whole-program benchmark of basconst, with yardsticks on the same inputs.

Draws the inputs with make_bench_inputs (the same bytes on every run), then
for each picture and font runs, several times and interleaved:

  basconst  -b NAME or -f NAME
  dd        writing as many bytes as basconst wrote, from /dev/zero in 1 MiB
            blocks (the cost of getting those bytes into a file at all)
  xxd -i    on the same input file (a generic byte-to-text converter)

and reports the median, minimum and maximum wall and CPU time, output MB/s,
peak RSS and basconst's ratios to the yardsticks. Where valgrind is present,
callgrind counts basconst's instructions for the whole run (instructions do
not vary with the load on the machine) per pixel and per glyph table byte.
Finally the performance targets are checked (reported, never failed on).

Every output file is deleted before each run, so each run writes a new file;
with --replace the outputs stay, so that each run replaces the last one's
(basconst renames its finished table over it, dd truncates and rewrites it),
as in a build that converts the same files again.
Then the picture sources of the --image mode on the largest picture: the same
pixels as a 24-bit BMP through -b and through --image, as a 32-bit BMP, as an
RGB PNG (plain and dithered), beside decoding the PNG alone (decode_png); and
the same pixels as a JPEG of quality 90 through --image, whole and resized to
320 x 240, beside decoding it alone with libjpeg-turbo (decode_jpeg). With
valgrind, callgrind counts the instructions a pixel of each of these runs on
a 2048 x 2048 picture (the JPEG on the 4096 x 4096 one), and the targets of
--image against -b and against the decoders are checked.

The script fails only when a command fails. Use a Release build.

  bench/run_benchmarks.py --build build           # the full set
  bench/run_benchmarks.py --build build --smoke   # tiny inputs, one run (CI)
  bench/run_benchmarks.py --build build --only picture   # only the --image runs
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

MIB = 1 << 20

# (name, width, height)
IMAGES = [("image_1024x768", 1024, 768), ("image_2048x2048", 2048, 2048), ("image_4096x4096", 4096, 4096)]
# (name, cell width, cell height, glyphs, cells per grid row, first character)
FONTS = [
    ("font_8x8x95", 8, 8, 95, 19, 32),
    ("font_32x32x256", 32, 32, 256, 16, 0),
    ("font_64x64x126", 64, 64, 126, 14, 1),
]
SMOKE_IMAGES = [("image_16x12", 16, 12)]
# The picture the sources of --image are measured on.
SOURCES_PICTURE = ("picture_4096x4096", 4096, 4096)
SMOKE_SOURCES_PICTURE = ("picture_16x12", 16, 12)
# The picture whose --image runs callgrind counts (the JPEG is counted on
# SOURCES_PICTURE).
COUNTED_PICTURE = ("picture_2048x2048", 2048, 2048)
SMOKE_COUNTED_PICTURE = ("picture_16x12", 16, 12)
SMOKE_FONTS = [("font_8x8x95", 8, 8, 95, 19, 32)]

TARGET_IMAGE = "image_4096x4096"
TARGET_FONT = "font_64x64x126"
TARGET_INSTRUCTIONS_PER_PIXEL = 30
TARGET_CPU_RATIO_TO_DD = 2.5
TARGET_RSS_OVER_INPUT = 16 * MIB
TARGET_FONT_INSTRUCTIONS = 7_000_000
# Instructions of --image at most these times those of its yardstick.
TARGET_IMAGE_BMP_OVER_DASH_B = 1.3
TARGET_IMAGE_PNG_OVER_DECODE = 1.15
TARGET_DITHER_OVER_PLAIN = 1.3
TARGET_IMAGE_JPEG_OVER_DECODE = 1.15


def fail(message):
    print(f"run_benchmarks: {message}", file=sys.stderr)
    sys.exit(1)


def run_timed(argv, cwd, stdout_path=None):
    """Runs argv once; returns (wall seconds, CPU seconds). Fails on a non-zero exit."""
    out = open(stdout_path, "wb") if stdout_path else subprocess.DEVNULL
    try:
        start = time.perf_counter()
        process = subprocess.Popen(argv, cwd=cwd, stdout=out, stderr=subprocess.PIPE)
        _, status, usage = os.wait4(process.pid, 0)
        wall = time.perf_counter() - start
        process.returncode = os.waitstatus_to_exitcode(status)
        stderr = process.stderr.read().decode(errors="replace")
        process.stderr.close()
    finally:
        if stdout_path:
            out.close()
    if process.returncode != 0:
        fail(f"{' '.join(argv)} exited with {process.returncode}: {stderr.strip()}")
    return wall, usage.ru_utime + usage.ru_stime


def peak_rss(argv, cwd, stdout_path=None):
    """Peak resident set size in bytes, from GNU time (the process as a child of
    a small program, not of this script); None without /usr/bin/time."""
    if not os.access("/usr/bin/time", os.X_OK):
        return None
    with tempfile.NamedTemporaryFile("r", suffix=".rss") as report:
        out = open(stdout_path, "wb") if stdout_path else subprocess.DEVNULL
        try:
            subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report.name] + argv, cwd=cwd, stdout=out,
                           stderr=subprocess.DEVNULL, check=True)
        finally:
            if stdout_path:
                out.close()
        return int(report.read().split()[-1]) * 1024


def callgrind_instructions(argv, cwd):
    """Instructions of the whole run as callgrind counts them; None without valgrind."""
    if shutil.which("valgrind") is None:
        return None
    with tempfile.TemporaryDirectory() as folder:
        counts = Path(folder) / "callgrind.out"
        subprocess.run(
            ["valgrind", "--tool=callgrind", f"--callgrind-out-file={counts}"] + argv,
            cwd=cwd,
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
            check=True,
        )
        match = re.search(r"^summary:\s*(\d+)", counts.read_text(), re.MULTILINE)
        return int(match.group(1)) if match else None


class Command:
    def __init__(self, label, argv, output, stdout_to_output=False):
        self.label = label
        self.argv = argv
        self.output = output  # deleted before every run, unless runs replace it
        self.stdout_path = output if stdout_to_output else None
        self.walls = []
        self.cpus = []
        self.rss = None
        self.written = 0

    def run(self, cwd, replace=False):
        if not replace:
            self.output.unlink(missing_ok=True)
        wall, cpu = run_timed(self.argv, cwd, self.stdout_path)
        self.walls.append(wall)
        self.cpus.append(cpu)
        self.written = self.output.stat().st_size

    def measure_rss(self, cwd):
        self.output.unlink(missing_ok=True)
        self.rss = peak_rss(self.argv, cwd, self.stdout_path)


def spread(values, scale=1e3):
    return f"{statistics.median(values) * scale:.1f} ({min(values) * scale:.1f}-{max(values) * scale:.1f})"


def measure_case(case, work, tools, runs, use_valgrind, replace):
    name, kind, input_path, units, unit_name = case
    option = "-b" if kind == "image" else "-f"
    output = work / f"{name}.bas"
    basconst = Command("basconst", [str(tools["basconst"]), option, name], output)
    basconst.run(work)  # warm-up; also tells the output size
    output_bytes = output.stat().st_size
    if kind == "font":
        # Glyph table bytes: every "0x" item but the four fixed bytes and the nine-byte header.
        units = output.read_bytes().count(b"0x") - 13
    dd = Command(
        "dd",
        ["dd", "if=/dev/zero", f"of={name}.dd", "bs=1M", f"count={output_bytes}", "iflag=count_bytes", "status=none"],
        work / f"{name}.dd",
    )
    xxd = Command("xxd -i", ["xxd", "-i", input_path.name], work / f"{name}.xxd", stdout_to_output=True)
    commands = [basconst, dd, xxd]
    for command in (dd, xxd):
        command.run(work)  # warm-up: every command has run once before it is timed
    for command in commands:
        command.walls.clear()
        command.cpus.clear()
    for _ in range(runs):
        for command in commands:
            command.run(work, replace)
    for command in commands:
        command.measure_rss(work)
    instructions = callgrind_instructions(basconst.argv, work) if use_valgrind else None
    for command in commands:
        command.output.unlink(missing_ok=True)
    return {
        "name": name,
        "kind": kind,
        "input_bytes": input_path.stat().st_size,
        "output_bytes": output_bytes,
        "units": units,
        "unit_name": unit_name,
        "commands": commands,
        "instructions": instructions,
    }


def report(results, runs):
    print(f"\nWall and CPU time in ms: median (min-max) of {runs} runs. MB/s = the command's own output bytes / median wall.")
    print("CPU = user + system time. RSS = peak resident set size.\n")
    print("| input | command | wall ms | CPU ms | output MB/s | peak RSS MiB |")
    print("|---|---|---|---|---|---|")
    for result in results:
        for command in result["commands"]:
            rate = command.written / 1e6 / statistics.median(command.walls)
            rss = f"{command.rss / MIB:.1f}" if command.rss is not None else "-"
            print(f"| {result['name']} | {command.label} | {spread(command.walls)} | {spread(command.cpus)} | "
                  f"{rate:.0f} | {rss} |")
    print("\n(xxd -i writes its own text, about 6 bytes per input byte.)\n")
    print("Ratios of medians; CPU / dd CPU also of the fastest runs (min), which other work on the machine disturbs least.\n")
    print("| input | input MB | output MB | CPU / dd CPU | (min) | wall / dd wall | wall / xxd -i wall | instructions | per unit |")
    print("|---|---|---|---|---|---|---|---|---|")
    for result in results:
        basconst, dd, xxd = result["commands"]
        median = statistics.median
        instructions = result["instructions"]
        count = f"{instructions:,}" if instructions is not None else "-"
        per_unit = f"{instructions / result['units']:.2f} per {result['unit_name']}" if instructions is not None else "-"
        print(f"| {result['name']} | {result['input_bytes'] / 1e6:.2f} | {result['output_bytes'] / 1e6:.2f} | "
              f"{median(basconst.cpus) / median(dd.cpus):.2f} | {min(basconst.cpus) / min(dd.cpus):.2f} | "
              f"{median(basconst.walls) / median(dd.walls):.2f} | "
              f"{median(basconst.walls) / median(xxd.walls):.3f} | {count} | {per_unit} |")


def source_files(name):
    """The files the sources of --image are drawn into, by make_bench_inputs kind."""
    return {"image": f"{name}.bmp", "image-bmp32": f"{name}_32.bmp", "image-png": f"{name}.png",
            "image-jpeg": f"{name}.jpg"}


def source_commands(name, work, tools):
    """(key, Command) of every --image run on the picture NAME and its yardsticks."""
    basconst = str(tools["basconst"])
    files = source_files(name)
    return [
        ("-b", Command("-b, 24-bit BMP", [basconst, "-b", name], work / f"{name}.bas")),
        ("bmp24", Command("--image, 24-bit BMP", [basconst, "--image", files["image"], "-o", "bmp24.bas"],
                          work / "bmp24.bas")),
        ("bmp32", Command("--image, 32-bit BMP", [basconst, "--image", files["image-bmp32"], "-o", "bmp32.bas"],
                          work / "bmp32.bas")),
        ("png", Command("--image, PNG", [basconst, "--image", files["image-png"], "-o", "png.bas"], work / "png.bas")),
        ("dither", Command("--image --dither, PNG",
                           [basconst, "--image", files["image-png"], "--dither", "-o", "dithered.bas"],
                           work / "dithered.bas")),
        ("decode-png", Command("decoding the PNG alone", [str(tools["decode_png"]), files["image-png"]],
                               work / "decoded.txt", stdout_to_output=True)),
        ("jpeg", Command("--image, JPEG", [basconst, "--image", files["image-jpeg"], "-o", "jpeg.bas"],
                         work / "jpeg.bas")),
        ("jpeg-resized", Command("--image --resize 320x240, JPEG",
                                 [basconst, "--image", files["image-jpeg"], "--resize", "320x240", "-o",
                                  "jpeg_small.bas"], work / "jpeg_small.bas")),
        ("decode-jpeg", Command("decoding the JPEG alone", [str(tools["decode_jpeg"]), files["image-jpeg"]],
                                work / "decoded_jpeg.txt", stdout_to_output=True)),
    ]


def draw_sources(picture, work, tools):
    name, width, height = picture
    for kind, file in source_files(name).items():
        subprocess.run([str(tools["make_bench_inputs"]), kind, str(width), str(height), str(work / file)], check=True)


def remove_sources(picture, work):
    for file in source_files(picture[0]).values():
        (work / file).unlink(missing_ok=True)


def measure_sources(picture, work, tools, runs):
    """--image on the picture as a 24-bit BMP, a 32-bit BMP, a PNG and a JPEG,
    beside -b and decoding the PNG and the JPEG alone; every command warmed up
    once."""
    name, width, height = picture
    draw_sources(picture, work, tools)
    commands = [command for _, command in source_commands(name, work, tools)]
    for command in commands:
        command.run(work)  # warm-up
        command.walls.clear()
        command.cpus.clear()
    for _ in range(runs):
        for command in commands:
            command.run(work)
    for command in commands:
        command.measure_rss(work)
        command.output.unlink(missing_ok=True)
    print(f"\nThe sources of --image on a {width} x {height} picture: median (min-max) of {runs} runs.\n")
    print("| command | input MB | wall ms | CPU ms | peak RSS MiB |")
    print("|---|---|---|---|---|")
    files = source_files(name)
    inputs = {"-b": files["image"], "24-bit": files["image"], "32-bit": files["image-bmp32"],
              "PNG": files["image-png"], "JPEG": files["image-jpeg"]}
    for command in commands:
        source = next(file for key, file in inputs.items() if key in command.label)
        rss = f"{command.rss / MIB:.1f}" if command.rss is not None else "-"
        print(f"| {command.label} | {(work / source).stat().st_size / 1e6:.1f} | {spread(command.walls)} | "
              f"{spread(command.cpus)} | {rss} |")
    remove_sources(picture, work)


def count_sources(counted, jpeg_picture, work, tools):
    """Instructions a pixel of every run of the sources: the JPEG runs on
    jpeg_picture, the others on `counted`. Returns {key: (label, per pixel)}."""
    counts = {}
    for picture, keys in ((counted, ("-b", "bmp24", "bmp32", "png", "dither", "decode-png")),
                          (jpeg_picture, ("jpeg", "jpeg-resized", "decode-jpeg"))):
        name, width, height = picture
        draw_sources(picture, work, tools)
        for key, command in source_commands(name, work, tools):
            if key not in keys:
                continue
            command.output.unlink(missing_ok=True)
            instructions = callgrind_instructions(command.argv, work)
            command.output.unlink(missing_ok=True)
            counts[key] = (f"{command.label} ({width} x {height})", instructions / (width * height))
        remove_sources(picture, work)
    print("\nInstructions a pixel of the whole run (callgrind):\n")
    print("| command | instructions a pixel |")
    print("|---|---|")
    for label, per_pixel in counts.values():
        print(f"| {label} | {per_pixel:.1f} |")
    lines = []
    for key, over, target, text in (
            ("bmp24", "-b", TARGET_IMAGE_BMP_OVER_DASH_B, "--image on the 24-bit BMP over -b"),
            ("png", "decode-png", TARGET_IMAGE_PNG_OVER_DECODE, "--image on the PNG over decoding it alone"),
            ("dither", "png", TARGET_DITHER_OVER_PLAIN, "--image --dither over the same run without it"),
            ("jpeg", "decode-jpeg", TARGET_IMAGE_JPEG_OVER_DECODE, "--image on the JPEG over decoding it alone")):
        ratio = counts[key][1] / counts[over][1]
        lines.append((ratio <= target, f"{text}: {ratio:.3f} (at most {target})"))
    print("\nTargets of --image (instructions):")
    for met, text in lines:
        print(f"  {'met   ' if met else 'MISSED'} {text}")


def check_targets(results):
    by_name = {result["name"]: result for result in results}
    lines = []
    image = by_name.get(TARGET_IMAGE)
    if image:
        basconst, dd, _ = image["commands"]
        if image["instructions"] is not None:
            per_pixel = image["instructions"] / image["units"]
            lines.append((per_pixel <= TARGET_INSTRUCTIONS_PER_PIXEL,
                          f"-b {TARGET_IMAGE}: {per_pixel:.2f} instructions per pixel (at most {TARGET_INSTRUCTIONS_PER_PIXEL})"))
        ratio = statistics.median(basconst.cpus) / statistics.median(dd.cpus)
        fastest = min(basconst.cpus) / min(dd.cpus)
        lines.append((ratio <= TARGET_CPU_RATIO_TO_DD,
                      f"-b {TARGET_IMAGE}: CPU time {ratio:.2f} x dd's by medians, {fastest:.2f} x by the fastest runs "
                      f"(at most {TARGET_CPU_RATIO_TO_DD})"))
        if basconst.rss is not None:
            limit = image["input_bytes"] + TARGET_RSS_OVER_INPUT
            lines.append((basconst.rss <= limit,
                          f"-b {TARGET_IMAGE}: peak RSS {basconst.rss / MIB:.1f} MiB (at most input + 16 MiB = {limit / MIB:.1f} MiB)"))
    font = by_name.get(TARGET_FONT)
    if font and font["instructions"] is not None:
        lines.append((font["instructions"] <= TARGET_FONT_INSTRUCTIONS,
                      f"-f {TARGET_FONT}: {font['instructions'] / 1e6:.2f} million instructions (at most {TARGET_FONT_INSTRUCTIONS / 1e6:.0f} million)"))
    if lines:
        print("\nTargets:")
        for met, text in lines:
            print(f"  {'met   ' if met else 'MISSED'} {text}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build", help="CMake build folder holding basconst (default: build)")
    parser.add_argument("--runs", type=int, default=7, help="timed runs of each command (default: 7)")
    parser.add_argument("--smoke", action="store_true", help="tiny inputs and one run: checks that the script works")
    parser.add_argument("--no-valgrind", action="store_true", help="skip the instruction counts")
    parser.add_argument("--only", help="run only the inputs whose name contains this text")
    parser.add_argument("--replace", action="store_true", help="each run replaces the previous run's output")
    args = parser.parse_args()

    build = Path(args.build).resolve()
    tools = {"basconst": build / "basconst", "make_bench_inputs": build / "bench" / "make_bench_inputs",
             "decode_png": build / "bench" / "decode_png", "decode_jpeg": build / "bench" / "decode_jpeg"}
    for path in tools.values():
        if not os.access(path, os.X_OK):
            fail(f"{path} is missing: build first (cmake --build {args.build})")
    for program in ("dd", "xxd"):
        if shutil.which(program) is None:
            fail(f"{program} is missing (Debian: apt-get install coreutils xxd)")
    cache = build / "CMakeCache.txt"
    if cache.exists() and "CMAKE_BUILD_TYPE:STRING=Release" not in cache.read_text():
        print(f"run_benchmarks: warning: {build} is not a Release build", file=sys.stderr)

    runs = 1 if args.smoke else args.runs
    use_valgrind = not args.no_valgrind and shutil.which("valgrind") is not None
    work = build / "bench-run"
    work.mkdir(exist_ok=True)

    cases = []
    for name, width, height in SMOKE_IMAGES if args.smoke else IMAGES:
        path = work / f"{name}.bmp"
        cases.append(((name, "image", path, width * height, "pixel"),
                      [str(tools["make_bench_inputs"]), "image", str(width), str(height), str(path)]))
    for name, cell_width, cell_height, glyphs, columns, first in SMOKE_FONTS if args.smoke else FONTS:
        path = work / f"{name}.bff"
        cases.append(((name, "font", path, 0, "glyph table byte"),
                      [str(tools["make_bench_inputs"]), "font", str(cell_width), str(cell_height), str(glyphs),
                       str(columns), str(first), str(path)]))
    if args.only:
        cases = [case for case in cases if args.only in case[0][0]]

    print(f"basconst: {tools['basconst']}; {runs} run(s) each, "
          f"{'replacing the previous output' if args.replace else 'each writing a new file'}; "
          f"instruction counts: {'callgrind' if use_valgrind else 'skipped (no valgrind)'}", flush=True)
    results = []
    for case, generate in cases:
        subprocess.run(generate, check=True)
        print(f"  {case[0]} ...", flush=True)
        results.append(measure_case(case, work, tools, runs, use_valgrind, args.replace))
        case[2].unlink()
    if results:
        report(results, runs)
        check_targets(results)
    picture = SMOKE_SOURCES_PICTURE if args.smoke else SOURCES_PICTURE
    if not args.only or args.only in picture[0]:
        measure_sources(picture, work, tools, runs)
        if use_valgrind:
            count_sources(SMOKE_COUNTED_PICTURE if args.smoke else COUNTED_PICTURE, picture, work, tools)


if __name__ == "__main__":
    main()
