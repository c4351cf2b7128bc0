# Type stubs of vesk_data_access.access.
# The docstrings are the module's help texts, written in by scripts/stub_docs.py.
"""Vesk files and their measurements: the entry point of the library.

VeskFile(path) opens a file; get_measurement(i) gives a Measurement, whose getters
give the analyses (vesk_data_access.qual, vesk_data_access.quan). A damaged file ends
in an exception, most often VeskException; the README's Errors section lists them
all.
"""
import datetime
import os
import types
from typing import Any, NoReturn, Self, SupportsIndex

from vesk_data_access.common import InstrumentManufacturers
from vesk_data_access.exception import VeskException as VeskException
from vesk_data_access.qual import DADAnalysis as DADAnalysis, QualAnalysis as QualAnalysis
from vesk_data_access.quan import AnalogAnalysis as AnalogAnalysis, QuanAnalysis as QuanAnalysis

# The classes' metaclass, the binding layer's subclass of type.
class _BoundType(type): ...

class VeskFile(metaclass=_BoundType):
    """An open Vesk file: its format and converter versions and its measurements.

    Opening reads the file's header and measurement index at once; measurements and their
    analyses are read when asked for. Use it as a context manager (`with VeskFile(path) as
    f:`), or call close(), to close the file; dropping the last reference closes it too.
    After closing, what was read keeps answering, and anything that must read the file
    raises ValueError.

    Args:
        file_path: the path of the file, as open() takes it.

    Raises:
        VeskException: "File not found: " and the path when nothing exists there; "Vesk
            header is not correct" for a file that is no Vesk file.
        VeskVersionException: the file's format is newer than this library reads.
        OSError: the path exists but cannot be opened (a directory, no permission).
        TypeError: file_path is no str, bytes or os.PathLike.
        VeskException, ZstdError, ValueError, UnicodeDecodeError, IndexError or struct.error:
            the file is damaged; the README's Errors section says which damage raises which.
    """
    def __new__(cls, /, *args: Any, **kwargs: Any) -> Self:
        """A new VeskFile of class cls that is not open yet; __init__ opens it."""
    def __init__(
        self, file_path: str | bytes | os.PathLike[str] | os.PathLike[bytes]
    ) -> None:
        """Opens the file at file_path and reads its header and measurement index; see
        help(VeskFile) for the arguments and errors.
        """
    # Named, not Self: editors such as jedi 0.18 do not follow Self through a with statement.
    def __enter__(self) -> VeskFile:
        """Returns the file itself."""
    def __exit__(
        self,
        ex_type: type[BaseException] | None,
        ex_value: BaseException | None,
        trace: types.TracebackType | None,
    ) -> None:
        """Closes the file, as close() does, and returns None: an exception raised inside the
        with block goes on to the caller.
        """
    def close(self) -> None:
        """Closes the file; closing a closed file does nothing."""
    @property
    def file_path(self) -> str | bytes | os.PathLike[str] | os.PathLike[bytes]:
        """The path exactly as given."""
    def get_file_format_version(self) -> str:
        """The file's format version as text, such as "3.6.0"."""
    def get_converter_version(self) -> str:
        """The version of the converter that wrote the file, such as "1.2.0"; "0.0.0" when
        the file stores none (formats before 3.3).
        """
    def get_measurement_count(self) -> int:
        """The number of measurements in the file."""
    def get_measurement(self, index: SupportsIndex) -> Measurement:
        """The index-th measurement, read anew on every call.

        Reads the measurement's function index block and files its functions into the four
        kinds.

        Args:
            index: 0 to get_measurement_count() - 1, as an int or anything operator.index()
                takes; negative indices are refused.

        Raises:
            VeskException: "Index out of range".
            TypeError: index has no integer value.
            ValueError: the file is closed.
            VeskException, ZstdError, ValueError, UnicodeDecodeError, IndexError or struct.error:
                the file is damaged; the README's Errors section says which damage raises which.
        """

class Measurement(metaclass=_BoundType):
    """One measurement of a Vesk file: the sample's metadata and its functions.

    A measurement is one injection of one sample. Its functions come in four kinds, each
    with a count and a getter: qualitative (mass spectra), DAD (diode-array spectra),
    quantitative (one SRM or SIM chromatogram each) and analog (one detector trace each).
    Got from VeskFile.get_measurement(); the class cannot be called (it raises
    Exception("Inaccessible due to protection level")).

    The metadata properties answer from what was read with the file, also after it is
    closed; the analysis getters read the file.
    """
    def __new__(cls) -> NoReturn:
        """Refused: instances come only from the library. Always raises
        Exception("Inaccessible due to protection level").
        """
    def get_qual_analysis_count(self) -> int:
        """The number of qualitative analyses (mass spectra)."""
    def get_qual_analysis(self, index: SupportsIndex) -> QualAnalysis:
        """The index-th qualitative analysis, read anew on every call.

        Reads the function's spectrum index block and builds its acquisition conditions.

        Args:
            index: 0 to get_qual_analysis_count() - 1, as an int or anything
                operator.index() takes; negative indices are refused.

        Raises:
            Exception: "Index out of range".
            TypeError: index has no integer value.
            ValueError: the file is closed.
            VeskException, ZstdError, ValueError, UnicodeDecodeError, IndexError or struct.error:
                the file is damaged; the README's Errors section says which damage raises which.
        """
    def get_dad_analysis_count(self) -> int:
        """The number of DAD analyses (diode-array spectra)."""
    def get_dad_analysis(self, index: SupportsIndex) -> DADAnalysis:
        """The index-th DAD analysis, read anew on every call.

        Reads the function's spectrum index block.

        Args:
            index: 0 to get_dad_analysis_count() - 1, as an int or anything
                operator.index() takes; negative indices are refused.

        Raises:
            Exception: "Index out of range".
            TypeError: index has no integer value.
            ValueError: the file is closed.
            VeskException, ZstdError, ValueError, UnicodeDecodeError, IndexError or struct.error:
                the file is damaged; the README's Errors section says which damage raises which.
        """
    def get_quan_analysis_count(self) -> int:
        """The number of quantitative analyses (SRM and SIM chromatograms)."""
    def get_quan_analysis(self, index: SupportsIndex) -> QuanAnalysis:
        """The index-th quantitative analysis, read anew on every call.

        Decodes the function's stored chromatogram.

        Args:
            index: 0 to get_quan_analysis_count() - 1, as an int or anything
                operator.index() takes; negative indices are refused.

        Raises:
            Exception: "Index out of range".
            TypeError: index has no integer value.
            ValueError: the file is closed.
            VeskException, ZstdError, ValueError, UnicodeDecodeError, IndexError or struct.error:
                the file is damaged; the README's Errors section says which damage raises which.
        """
    def get_analog_analysis_count(self) -> int:
        """The number of analog analyses (detector traces)."""
    def get_analog_analysis(self, index: SupportsIndex) -> AnalogAnalysis:
        """The index-th analog analysis, read anew on every call.

        Decodes the function's stored trace.

        Args:
            index: 0 to get_analog_analysis_count() - 1, as an int or anything
                operator.index() takes; negative indices are refused.

        Raises:
            Exception: "Index out of range".
            TypeError: index has no integer value.
            ValueError: the file is closed.
            VeskException, ZstdError, ValueError, UnicodeDecodeError, IndexError or struct.error:
                the file is damaged; the README's Errors section says which damage raises which.
        """
    @property
    def index(self) -> int:
        """The index given to VeskFile.get_measurement()."""
    @property
    def hash(self) -> str:
        """The hash text stored with the measurement."""
    @property
    def sample_name(self) -> str | None:
        """The sample's name, or None when the file stores none."""
    @property
    def sample_id(self) -> str | None:
        """The sample's ID, or None when the file stores none."""
    @property
    def acquisition_method_file_name(self) -> str | None:
        """The file name of the acquisition method, or None when the file stores none."""
    @property
    def dilution_factor(self) -> float | None:
        """The sample's dilution factor, or None when the file stores none."""
    @property
    def injection_volume(self) -> float | None:
        """The injected volume as the instrument recorded it, or None when the file stores none."""
    @property
    def original_file_path(self) -> str | None:
        """The path of the data file the measurement was converted from, or None when the file
        stores none.
        """
    @property
    def instrument_product_name(self) -> str | None:
        """The instrument's product name, or None when the file stores none."""
    @property
    def measurement_user_name(self) -> str | None:
        """The user who ran the measurement, or None when the file stores none."""
    @property
    def plate_code(self) -> str | None:
        """The sample's plate code, or None when the file stores none."""
    @property
    def well_code(self) -> str | None:
        """The sample's well code, or None when the file stores none."""
    @property
    def measurement_date_time(self) -> datetime.datetime | None:
        """When the measurement was made, or None when the file stores no time.

        A naive datetime holding the UTC clock time; when the file marks the time as local,
        the same clock time with the local time zone attached (not converted). The same
        object on every call.
        """
    @property
    def instrument_manufacturer(self) -> InstrumentManufacturers | None:
        """The instrument's maker, or None when the file stores none."""
    @property
    def source_file_definition(self) -> str | None:
        """The converter's description of the source data, or None when the file stores none."""
    @property
    def supplemental_properties(self) -> dict[str, str]:
        """Further properties of the measurement, name to value text: the same dictionary on
        every call, empty when the file stores none.
        """
