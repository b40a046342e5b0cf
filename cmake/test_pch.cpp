// The precompiled header needs one source of its own to be built from.
