# stubs to come
