#pragma once

// What confdevctl's exit code says, one meaning each; documented in --help
// and the README.
enum ExitCode {
    ExitDone = 0,
    ExitDifferences = 1,     // differences found, a read-back mismatch, a backup not complete
    ExitInvalidInput = 2,    // invalid input or usage: nothing was sent
    ExitFileUnusable = 3,    // a file or folder cannot be read, written or made
    ExitNotAnswering = 4,    // module not found or not answering
    ExitPortUnavailable = 5, // the serial port or the UDP port cannot be opened
};

// The exit codes as every --help lists them.
constexpr const char kExitCodesHelp[] =
    "Exit codes: 0 done; 1 differences or a read-back mismatch (backup: a "
    "module not read completely);\n"
    "2 invalid input or usage, nothing sent; 3 a file or folder cannot be "
    "read, written or made (the\n"
    "history, a report, --out); 4 module not found or not answering; "
    "5 the serial or UDP port cannot\n"
    "be opened.";
