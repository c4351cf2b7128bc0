"""Imports every module of the installed package and prints the package version."""

import importlib
import pkgutil

import vesk_data_access


def main() -> None:
    names = ["vesk_data_access.exception"]
    for info in pkgutil.walk_packages(vesk_data_access.__path__, "vesk_data_access."):
        names.append(info.name)
    for name in sorted(set(names)):
        importlib.import_module(name)
        print("imported", name)
    print("vesk_data_access", vesk_data_access.__version__)


if __name__ == "__main__":
    main()
