"""Internal modules of vesk_data_access: the reader, the file structure and the format's enumerations."""
