// How a job ended: one result for every job of the converter. The command
// line turns each into its message and exit status in one table
// (cli/messages.cpp).
#pragma once

enum class JobResult {
    Done,
    InputUnreadable,   // the input cannot be opened or read
    InvalidFont,       // not a font the packer can take
    NoMemory,          // no memory for the input or the glyph records
    OutputNotCreated,  // the output file cannot be created
    WriteFailed,       // a write, the close or the final rename failed
    WrongColourDepth,  // a picture of another depth than 24 bits
    ImageTooLarge,     // wider or taller than the table's size bytes can state
};
