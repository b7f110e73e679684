#pragma once

// Every log site still formats its message (that code is under test too),
// but nothing is printed: the fuzzer's own output stays readable and fast.
void silenceLogOutput();
