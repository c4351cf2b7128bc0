"""Test support: encodes Vesk tagged values, blocks, records and whole files as bytes.

`values` holds the tagged values and packed arrays, `blocks` the chromatogram, spectrum and DAD
blocks, `records` the description records and index entries, `files` whole file skeletons.
Never installed; used by the tests only.
"""
