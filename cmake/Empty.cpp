// The boundary checks link a whole layer into a shared object; the object needs one source.
