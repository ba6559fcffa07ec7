// A shared object that is no desktop module: it has no entry.
extern "C" __attribute__((visibility("default"))) int NorvantaSomethingElse() {
    return 1;
}
