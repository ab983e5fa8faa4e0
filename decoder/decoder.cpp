// Anchor translation unit of the decoder library.
