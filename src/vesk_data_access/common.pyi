# Type stubs of vesk_data_access.common; help() shows the descriptions.
import enum

class CompoundTypes(enum.Flag):
    UNKNOWN = 0
    ISTD = 1
    REFERENCE = 2
    BOTH = 3

class InstrumentManufacturers(enum.Enum):
    NA = 0
    GENERIC = 1
    AGILENT = 2
    BRUKER = 3
    SCIEX = 4
    SHIMADZU = 5
    THERMOFISHER = 6
    WATERS = 7

class PolarityTypes(enum.Flag):
    NA = 0
    POSITIVE = 1
    NEGATIVE = 2
    BOTH = 3

class QuanAnalysisTypes(enum.Flag):
    NA = 0
    SRM = 1
    SIM = 2
    ALL = 255

class SpectrumTypes(enum.Flag):
    NA = 0
    CENTROID = 1
    PROFILE = 2
    UNKNOWN = 4
    BOTH = 3

class AnalysisTypes(enum.Flag):
    NA = 0
    QUAL = 1
    QUAN = 2
    DAD = 4
    ANALOG = 8
    ALL = 15

class ValueRange:
    def __init__(self, value1: float, value2: float) -> None: ...
    @property
    def min(self) -> float: ...
    @property
    def max(self) -> float: ...
    def contains_value(self, value: float) -> bool: ...
    def __hash__(self) -> int: ...
    def __eq__(self, other: object) -> bool: ...

class SpectrumPoint:
    def __init__(self, x: float, intensity: float) -> None: ...
    @property
    def x(self) -> float: ...
    @property
    def intensity(self) -> float: ...

class SpectrumBasedChromatogramPoint:
    def __init__(
        self, spectrum_index: int, retention_time: float, intensity: float, base_x: float
    ) -> None: ...
    @property
    def spectrum_index(self) -> int: ...
    @property
    def retention_time(self) -> float: ...
    @property
    def intensity(self) -> float: ...
    @property
    def base_x_value(self) -> float: ...

class ChromatogramPoint:
    def __init__(self, retention_time: float, intensity: float) -> None: ...
    @property
    def retention_time(self) -> float: ...
    @property
    def intensity(self) -> float: ...
