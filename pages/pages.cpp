// Anchor translation unit of the pages library.
