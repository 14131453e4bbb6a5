// Compiles nothing of its own: the target that owns a shared precompiled header.
