#pragma once

class CBlitTypeRegistry;

// Constructs every blit type and registers the named ones, in the order they depend on
// each other (StartBlitTypes lists it). Run once, by CBlitTypeRegistry::GetInstance;
// a blit type's constructor must not ask for the registry.
void StartBlitTypes(CBlitTypeRegistry& registry);
