#pragma once

// Small shared pieces of the voicemail views' layout code.

#include "platform/ui/UXLayoutConstraint.h"

// The constraint, named after the property that keeps it and given a priority.
inline UXLayoutConstraintRef VMNamedConstraint(UXLayoutConstraintRef constraint, const char* identifier,
                                               float priority = 1000)
{
    constraint->setIdentifier(identifier);
    constraint->setPriority(priority);
    return constraint;
}
