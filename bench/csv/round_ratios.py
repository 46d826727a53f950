"""Times of two programs measured in the same rounds, as ratios.

usage: round_ratios.py REFERENCE_SECONDS... -- OTHER_SECONDS...

The n-th time of each list is from the n-th round. Prints, on one line:
the median of the other's times, the median of the reference's, and the
median, least and greatest of other / reference over the rounds.
"""
import statistics
import sys


def main(args):
    split = args.index("--")
    reference = [float(x) for x in args[:split]]
    other = [float(x) for x in args[split + 1:]]
    if not reference or len(reference) != len(other):
        sys.exit("round_ratios.py: the two lists need one time for each round")
    ratios = sorted(o / r for o, r in zip(other, reference))
    print(statistics.median(other), statistics.median(reference), statistics.median(ratios), ratios[0], ratios[-1])


if __name__ == "__main__":
    main(sys.argv[1:])
