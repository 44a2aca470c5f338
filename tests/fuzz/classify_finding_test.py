#!/usr/bin/env python3
"""Whose fault a finding is, decided on reports shaped as the sanitizers and libFuzzer print them."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import classify_finding as cf  # noqa: E402

ROOT = "/src/salvor"
FUZZER = "/build/fuzz/tsk_engine_fuzz"
BUILD_ID = " (BuildId: c9937e968d2213bd6ef3bbd4714c31f9f72c111c)"


def frames(*where):
    """A stack, innermost first, from short names of where each frame is."""
    known = {
        "asan_print": "in __sanitizer_print_stack_trace /build/llvm/compiler-rt/lib/asan/asan_stack.cpp:87:3",
        "fuzzer_print": f"in fuzzer::PrintStackTrace() ({FUZZER}+0x1234)" + BUILD_ID,
        "malloc_hook": f"in fuzzer::MallocHook(void const volatile*, unsigned long) ({FUZZER}+0x2234)",
        "asan_alloc": "in __asan::Allocator::Allocate(unsigned long) /build/llvm/compiler-rt/lib/asan/asan_allocator.cpp:1",
        "new": "in operator new(unsigned long) /build/llvm/compiler-rt/lib/asan/asan_new_delete.cpp:95:3",
        "calloc": f"in __interceptor_calloc ({FUZZER}+0x1502d8)" + BUILD_ID,
        "memcpy": "in __asan_memcpy /build/llvm/compiler-rt/lib/asan/asan_interceptors_memintrinsics.cpp:22:3",
        "libc": "(/lib/x86_64-linux-gnu/libc.so.6+0x3bf90)" + BUILD_ID,
        "abort": "in abort stdlib/abort.c:79:7 (/lib/x86_64-linux-gnu/libc.so.6+0x2247f)",
        "vector": "in std::vector<char, std::allocator<char> >::_M_default_append(unsigned long) "
                  "/usr/bin/../lib/gcc/x86_64-linux-gnu/12/../../../../include/c++/12/bits/vector.tcc:650:34",
        "engine": f"in salvor::tsk::SaveFile(char16_t const*) {ROOT}/tests/fuzz/engines/tsk/../../../../engines/tsk/file_saver.cpp:120:7",
        "src": f"in salvor::Utf8ToUtf16(std::string_view) {ROOT}/src/platform/utf8.cpp:40:3",
        "target": f"in LLVMFuzzerTestOneInput {ROOT}/tests/fuzz/engines/tsk/tsk_engine_fuzz.cpp:86:3",
        "tsk": "in ntfs_dinode_lookup (/lib/x86_64-linux-gnu/libtsk.so.19+0x9a1b0)" + BUILD_ID,
        "tsk_dbg": "in ext2fs_dir_open_meta ./tsk/fs/ext2fs_dent.c:311:5",
        "vhdi": "in libvhdi_file_initialize (/lib/x86_64-linux-gnu/libvhdi.so.1+0x2a276)" + BUILD_ID,
        "run": f"in fuzzer::Fuzzer::ExecuteCallback(unsigned char const*, unsigned long) ({FUZZER}+0xb37e3)" + BUILD_ID,
        "main": f"in main ({FUZZER}+0xcd362)" + BUILD_ID,
        "bare_ours": f"({FUZZER}+0x9e00)" + BUILD_ID,
        "unknown": "(<unknown module>)",
    }
    return "\n".join(f"    #{i} 0x55ae818b{i:04x} {known[w]}" for i, w in enumerate(where))


def report(header, *stack, after=""):
    return f"INFO: Seed: 1\n==407=={header}\n{frames(*stack)}\n\n{after}SUMMARY: done\n"


class ClassifyLog(unittest.TestCase):
    def test_the_frame_where_the_fault_lies_decides(self):
        cases = [
            ("overflow in memcpy inside an inlined std:: call from the engine",
             report("ERROR: AddressSanitizer: heap-buffer-overflow on address 0x6020",
                    "memcpy", "vector", "engine", "target", "run"), "ours"),
            ("overflow in our src/ below libtsk frames",
             report("ERROR: AddressSanitizer: SEGV on unknown address", "src", "tsk", "engine"), "ours"),
            ("segfault inside libtsk, called by the engine",
             report("ERROR: AddressSanitizer: SEGV on unknown address 0x000", "tsk", "engine", "target"), "libtsk"),
            ("libtsk with debug information",
             report("ERROR: AddressSanitizer: stack-overflow", "tsk_dbg", "engine"), "libtsk"),
            ("an abort through libc and a frame without symbols is charged to the caller",
             report("ERROR: libFuzzer: deadly signal", "asan_print", "fuzzer_print", "libc", "abort", "unknown",
                    "bare_ours", "tsk"), "ours"),
            ("undefined behaviour in the fuzz target",
             "/src/salvor/tests/fuzz/x.cpp:3:1: runtime error: signed integer overflow\n" + frames("target", "run"),
             "ours"),
            ("a file written outside the save directory",
             "written outside the save directory: /tmp/x\n==1==ERROR: libFuzzer: deadly signal\n" + frames("abort", "target"),
             "ours"),
            ("nothing reported", "INFO: Seed: 1\nDone 1 runs in 0 second(s)\n", "none"),
        ]
        for name, log, expected in cases:
            with self.subTest(name):
                self.assertEqual(cf.classify_log(log, ROOT, FUZZER)[0], expected)

    def test_out_of_memory_is_charged_to_the_frame_that_asked(self):
        cases = [
            ("one allocation passed the limit, asked for by libtsk through std::vector",
             report("ERROR: libFuzzer: out-of-memory (malloc(4294967296))", "asan_print", "fuzzer_print",
                    "malloc_hook", "asan_alloc", "new", "vector", "tsk", "engine"), "libtsk"),
            ("one allocation passed the limit, asked for by the engine",
             report("ERROR: libFuzzer: out-of-memory (malloc(4294967296))", "asan_print", "malloc_hook", "new",
                    "vector", "engine", "tsk"), "ours"),
            ("the total passed the limit: the largest live allocation decides",
             "==9== ERROR: libFuzzer: out-of-memory (used: 2100Mb; exceeds: 2048Mb)\n"
             "Live Heap Allocations: 2097152000 bytes in 3 chunks; quarantined: 0 bytes in 0 chunks\n"
             "2000000000 byte(s) (95%) in 1 allocation(s)\n" + frames("calloc", "engine", "target") + "\n"
             "97152000 byte(s) (4%) in 2 allocation(s)\n" + frames("calloc", "tsk", "engine") + "\n", "ours"),
            ("the total passed the limit without a profile",
             "==9== ERROR: libFuzzer: out-of-memory (used: 2100Mb; exceeds: 2048Mb)\n", "libtsk"),
        ]
        for name, log, expected in cases:
            with self.subTest(name):
                self.assertEqual(cf.classify_log(log, ROOT, FUZZER)[0], expected)

    def test_a_leak_is_ours_when_any_leaked_block_was_allocated_by_us(self):
        tsk_leak = "Direct leak of 120 byte(s) in 1 object(s) allocated from:\n" + frames("calloc", "vhdi", "tsk", "engine")
        our_leak = "Indirect leak of 16 byte(s) in 2 object(s) allocated from:\n" + frames("new", "vector", "engine", "tsk")
        head = "==407==ERROR: LeakSanitizer: detected memory leaks\n\n"
        self.assertEqual(cf.classify_log(head + tsk_leak + "\n\n", ROOT, FUZZER)[0], "libtsk")
        self.assertEqual(cf.classify_log(head + tsk_leak + "\n\n" + our_leak + "\n", ROOT, FUZZER)[0], "ours")


class ClassifyTimeout(unittest.TestCase):
    def sample(self, *stack):
        return report("ERROR: libFuzzer: timeout after 4 seconds", "asan_print", "fuzzer_print", "libc", *stack)

    def test_most_moments_decide(self):
        finished = "Done 1 runs in 3 second(s)\n"
        cases = [
            ("time in the engine's loop, once inside libc", [self.sample("tsk", "engine"),
                                                            self.sample("engine", "target"),
                                                            self.sample("libc", "vector", "engine")], "ours"),
            ("time inside libtsk", [self.sample("src", "engine"), self.sample("tsk", "engine"),
                                    self.sample("tsk_dbg", "engine")], "libtsk"),
            ("early moments finished: the one left decides", [finished, finished, self.sample("engine")], "ours"),
            ("it never timed out again", [finished, finished], "none"),
        ]
        for name, samples, expected in cases:
            with self.subTest(name):
                self.assertEqual(cf.classify_timeout(samples, ROOT, FUZZER)[0], expected)


if __name__ == "__main__":
    unittest.main()
