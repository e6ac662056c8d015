// The host of the precompiled Qt headers the tests over the UI share (see
// tests/CMakeLists.txt); it holds no code of its own.
