// Anchor translation unit of the shared test helpers.
