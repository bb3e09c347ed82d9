// The shared library's own translation unit: everything it exports lives in the backend's static
// library, which is linked in whole.
