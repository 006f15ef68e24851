// Holds the tests' precompiled header (see kvt_test_pch_holder); its main is
// GoogleTest's.
